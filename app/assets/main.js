/* Start-up: wires the brand, the lanes, the planner core and the shell
 * together and draws the first screen. */
(function (root) {
  'use strict';

  function start() {
    const brand = root.BRAND || root.FALLBACK_BRAND;
    const session = (() => { try { return root.sessionStorage; } catch (e) { return null; } })();
    const local = (() => { try { return root.localStorage; } catch (e) { return null; } })();
    // Searches are split over one lane a processor (four to eight), the same
    // in the desktop's web view as in a browser: the desktop host lets every
    // lane's engine keep the view's fast WebAssembly memory (see its main.cpp).
    const core = root.MVCore.createCore({ lanes: root.MVLanes, store: root.MVCore.makeStore(session, local) });
    root.MVApp = { core, brand, lanes: root.MVLanes };
    // The lanes of the first answers are made ready while the page draws:
    // the provisional and warm quick lanes, and the lanes a new household's
    // searches are split over, so its first quick search does not wait for
    // their workers to start.
    if (root.MVLanes) {
      const names = ['first', 'quick'];
      for (let i = 0; i < core.parts; i++) names.push(root.MVLanesKit.partLane(i));
      // The warm-up searches the couple's sample (marketplace years, Medicare,
      // a brokerage account): it runs nearly all of the planning code. On a
      // single processor it would take the page's own time, so there is none.
      const list = root.MVSamples && core.parts > 1 ? root.MVSamples.personas() : [];
      const sample = list.find((s) => s.id === 'david') || list[0];
      const C = root.MVCore;
      root.MVApp.warmed = root.MVLanes.warmUp(names, sample ? C.engineInput(C.tidy(C.clone(sample.h))) : undefined);
    }
    root.MVShell.boot(core, brand, document.getElementById('app'));
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})(typeof globalThis !== 'undefined' ? globalThis : this);
