/* MVDocs, document import: reads last year's return, the Social Security
 * statement and brokerage exports. This build carries the module's
 * namespace only; the readers and the confirmation card are added with
 * document import, and the shell hands dropped files to `dropAnywhere`
 * once it exists. */
(function (root) {
  'use strict';
  const MVDocs = { ready: false };
  root.MVDocs = MVDocs;
  if (typeof module !== 'undefined' && module.exports) module.exports = MVDocs;
})(typeof globalThis !== 'undefined' ? globalThis : this);
