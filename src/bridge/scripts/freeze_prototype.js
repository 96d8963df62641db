// Freezes the page's object prototype: nothing can be added to it or changed on it.
(function () {
  'use strict';
  Object.freeze(Object.prototype);
})();
