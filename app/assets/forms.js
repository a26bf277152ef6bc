/* MVForms, the proof drawer: lays out a year's `forms` answer line by line.
 * This build carries the module's namespace so the page and the proof
 * screen can load in order; the line-by-line drawing is added with the
 * proof screen. */
(function (root) {
  'use strict';
  const MVForms = { ready: false };
  root.MVForms = MVForms;
  if (typeof module !== 'undefined' && module.exports) module.exports = MVForms;
})(typeof globalThis !== 'undefined' ? globalThis : this);
