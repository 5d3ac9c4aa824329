// The window group's page script: a press on an element marked as a drag region moves the window,
// a double press toggles maximisation.
(function () {
  document.addEventListener('mousedown', function (event) {
    var target = event.target;
    if (!target || typeof target.getAttribute !== 'function') return;
    var region = target.getAttribute('data-sash-drag-region');
    if (region === null || region === 'false') return;
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    var command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    window.__SASH_BRIDGE__.invoke('plugin:window|' + command).catch(function () {});
  });
})();
