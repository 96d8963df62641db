// The pattern descriptor: the page-to-native pattern, frozen all the way down.
(function () {
  'use strict';
  function deepFreeze(object) {
    Object.getOwnPropertyNames(object).forEach(function (name) {
      var value = object[name];
      if (value !== null && typeof value === 'object') deepFreeze(value);
    });
    return Object.freeze(object);
  }
  Object.defineProperty(window[@@bridge_global@@], @@pattern_descriptor@@, {
    value: deepFreeze(@@pattern@@)
  });
})();
