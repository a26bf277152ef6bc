// A stand-in first screen for testing the host before the planner page is built.
(function () {
  'use strict';
  var main = document.createElement('main');
  main.id = 'main';
  var h = document.createElement('h1');
  h.textContent = 'Tenrow';
  main.appendChild(h);
  document.getElementById('app').appendChild(main);
  document.title = 'Start \u00b7 Tenrow';
})();
