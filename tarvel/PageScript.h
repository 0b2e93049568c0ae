// The part of the dialog's page script that every back end of the HTML host shares.
#pragma once

namespace tarvel {

// Listeners that report clicks on bound ids, with every check box state, and check box
// changes ("1" or "0"), and that keep the page's links from being followed unless they
// open a window of their own. The script around them defines clickResults (id to whether
// the default action goes on), send (message object to the host) and states ().
inline constexpr const char* PAGE_EVENT_LISTENERS = R"JS(
  document.addEventListener('click', function (event) {
    var element = event.target;
    while (element && !(element.id && clickResults.hasOwnProperty(element.id)))
      element = element.parentElement;
    if (element) {
      if (!clickResults[element.id]) event.preventDefault();
      send({type: 'click', id: element.id, states: states()});
      return;
    }
    // The page is the dialog: only links that open a window of their own may be followed.
    var link = event.target.closest ? event.target.closest('a') : null;
    var target = link ? (link.getAttribute('target') || '').toLowerCase() : '';
    if (link && (target === '' || target === '_self' || target === '_top' || target === '_parent'))
      event.preventDefault();
  }, true);

  document.addEventListener('change', function (event) {
    var box = event.target;
    if (box.type === 'checkbox' && box.id)
      send({type: 'change', id: box.id, checked: box.checked ? '1' : '0'});
  }, true);
)JS";

}  // namespace tarvel
