/* The brand record: what makes this build the Tenrow planner. Loaded before
 * the planner core; everything that names the product reads it from here. */
(function (root) {
  'use strict';

  const BRAND = Object.freeze({
    id: 'legatia',
    name: 'Tenrow',
    ext: 'tenrow',
    tagline: 'The inherited IRA 10-year schedule, solved year by year.',
    // A clock face, stroked in a 24 by 24 view box.
    mark: Object.freeze([
      'M12 3.4a8.6 8.6 0 1 1 0 17.2a8.6 8.6 0 1 1 0-17.2z',
      'M12 7.3V12l3.4 2.3',
    ]),
    colors: Object.freeze({
      a: '#1d4ed8', b: '#4f7cf0', c: '#93b4f8',
      a_d: '#6b95f5', b_d: '#8fb0f8', c_d: '#bcd0fb',
    }),
    app: Object.freeze({
      home: 'plan',
      scripts: Object.freeze(['legatia']),
      tabs: Object.freeze([
        Object.freeze({ id: 'plan', name: '10-year plan', short: 'Plan', icon: 'clock' }),
        Object.freeze({ id: 'years', name: 'Year by year', short: 'Years', icon: 'life' }),
        Object.freeze({ id: 'proof', name: 'Form 1040 proof', short: 'Proof', icon: 'proof' }),
        Object.freeze({ id: 'checklist', name: 'This year', short: 'This year', icon: 'check' }),
      ]),
      sections: Object.freeze(['docs', 'people', 'inherited', 'work', 'money', 'spending', 'prior', 'assume']),
    }),
  });

  // The sibling record the core falls back to when a page carries no brand.
  const FALLBACK_BRAND = Object.freeze({
    id: 'quinlet',
    name: 'Vantrell',
    ext: 'vantrell',
    tagline: '',
    mark: Object.freeze([]),
    colors: BRAND.colors,
    app: Object.freeze({ home: 'overview', scripts: Object.freeze([]), tabs: Object.freeze([]), sections: Object.freeze([]) }),
  });

  // Drawn when a record carries no mark of its own.
  const SHIELD_MARK = 'M12 3.5l7 3v5c0 4.3-2.9 7.6-7 9-4.1-1.4-7-4.7-7-9v-5z';

  root.BRAND = BRAND;
  root.FALLBACK_BRAND = FALLBACK_BRAND;
  root.SHIELD_MARK = SHIELD_MARK;
  if (typeof module !== 'undefined' && module.exports) module.exports = { BRAND, FALLBACK_BRAND, SHIELD_MARK };
})(typeof globalThis !== 'undefined' ? globalThis : this);
