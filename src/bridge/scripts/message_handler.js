// The page global "ipc": a frozen object whose one function passes a text to the
// web view's native message handler.
//
// The native handler function is looked up now, while no page script has run, so
// that later changes to the page's message-handler objects cannot redirect what
// is posted. Without a native handler the function throws, so a caller learns at
// once that this path does not exist.
(function () {
  'use strict';
  var handlerName = @@message_handler@@;
  var apply = Reflect.apply;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers ? handlers[handlerName] : undefined;
  var post = handler && typeof handler.postMessage === 'function' ? handler.postMessage : null;

  function postMessage(text) {
    if (post === null) {
      throw new Error('the native message handler "' + handlerName + '" is not available in this page');
    }
    return apply(post, handler, [text]);
  }

  Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: postMessage }) });
})();
