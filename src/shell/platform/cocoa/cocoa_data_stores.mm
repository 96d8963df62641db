// Web view data stores: the store each new web view keeps its data in, and
// the stores named by identifier (macOS 14), listed and removed. WebKit answers
// these on the main thread; an answer from elsewhere is moved there.
#include "shell/platform/cocoa/cocoa_internal.hpp"

namespace morvel::platform::cocoa {

namespace {

// Runs `answer` on the main thread: at once when WebKit answered there, else
// as a task (dropped when the loop has ended).
void on_main(const std::shared_ptr<MainQueue>& queue, std::function<void()> answer) {
  if ([NSThread isMainThread]) return answer();
  (void)queue->post(std::move(answer));
}

}  // namespace

WKWebsiteDataStore* data_store_for(const WebviewSpec& options) {
  if (options.incognito) return [WKWebsiteDataStore nonPersistentDataStore];
  if (const auto* named = std::get_if<DataStoreIdentifier>(&options.data_store)) {
    if (@available(macOS 14.0, *)) {
      std::array<std::uint8_t, 16> bytes = named->bytes;
      NSUUID* identifier = [[NSUUID alloc] initWithUUIDBytes:bytes.data()];
      return [WKWebsiteDataStore dataStoreForIdentifier:identifier];
    }
  }
  // A folder has no counterpart here: the default store serves.
  return [WKWebsiteDataStore defaultDataStore];
}

bool CocoaPlatform::has_identified_data_stores() const {
  if (@available(macOS 14.0, *)) return true;
  return false;
}

void CocoaPlatform::data_store_identifiers(std::function<void(std::vector<DataStoreId>)> done) {
  if (@available(macOS 14.0, *)) {
    auto answer = std::make_shared<std::function<void(std::vector<DataStoreId>)>>(std::move(done));
    std::shared_ptr<MainQueue> queue = queue_;
    [WKWebsiteDataStore fetchAllDataStoreIdentifiers:^(NSArray<NSUUID*>* identifiers) {
      std::vector<DataStoreId> ids;
      for (NSUUID* identifier in identifiers) {
        DataStoreId bytes{};
        [identifier getUUIDBytes:bytes.data()];
        ids.push_back(bytes);
      }
      on_main(queue, [answer, ids = std::move(ids)] { (*answer)(ids); });
    }];
    return;
  }
  done({});
}

void CocoaPlatform::remove_data_store(const DataStoreId& store, std::function<void(Status)> done) {
  if (@available(macOS 14.0, *)) {
    auto answer = std::make_shared<std::function<void(Status)>>(std::move(done));
    std::shared_ptr<MainQueue> queue = queue_;
    DataStoreId bytes = store;
    NSUUID* identifier = [[NSUUID alloc] initWithUUIDBytes:bytes.data()];
    [WKWebsiteDataStore removeDataStoreForIdentifier:identifier
                                   completionHandler:^(NSError* error) {
                                     Status status = ok_status();
                                     if (error != nil)
                                       status = err("the data store could not be removed: " +
                                                    utf8(error.localizedDescription));
                                     on_main(queue, [answer, status] { (*answer)(status); });
                                   }];
    return;
  }
  done(err("macOS has data stores named by identifier from version 14 on"));
}

}  // namespace morvel::platform::cocoa
