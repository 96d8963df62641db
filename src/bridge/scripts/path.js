// Path constants of this system.
(function () {
  'use strict';
  Object.defineProperty(window[@@bridge_global@@].plugins, 'path', {
    value: { sep: @@path_sep@@, delimiter: @@path_delimiter@@ }
  });
})();
