/*
 * Takes the process from start-up to exit, with the replaceable steps supplied by StartupSeams.
 * run_with creates the builder, adds the bridge and command family plugins, builds the context on
 * a separate thread, builds the app, claims the instance and only then enters the loop. The
 * plugins share one BridgeParts, which stays empty until the first plugin's hook fills it.
 * Start-up failures end in status 101, either through the Fatal handler or directly when the
 * context thread leaves no result.
 */
#include "app_lib/run.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "commands/app/app_commands.hpp"
#include "commands/image/image_commands.hpp"
#include "commands/menu/menu_commands.hpp"
#include "commands/path/path_commands.hpp"
#include "commands/resources/resources_commands.hpp"
#include "commands/webview/webview_commands.hpp"
#include "commands/window/window_commands.hpp"
#include "shell/allocator.hpp"
#include "util/fatal.hpp"
#include "util/names.hpp"
#include "util/random.hpp"

#if defined(MORVEL_HAVE_GTK)
#include "shell/platform/gtk/gtk_platform.hpp"
#endif
#if defined(MORVEL_HAVE_COCOA)
#include "shell/platform/cocoa/cocoa_platform.hpp"
#endif

namespace morvel::app_lib {

namespace {

// The GTK test comes first, so a build with both macros defined uses GTK. With neither defined the
// program still compiles and the failure comes when the platform is asked for.
std::unique_ptr<platform::Platform> default_platform() {
#if defined(MORVEL_HAVE_GTK)
  return platform::make_gtk_platform({.application_id = std::string(context::identity::kIdentifier)});
#elif defined(MORVEL_HAVE_COCOA)
  return platform::make_cocoa_platform();
#else
  fatal("no platform backend was built into this program");
#endif
}

// Code 22, for example, gives "Invalid argument (os error 22)".
std::string os_error(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// Lives on the stack of build_context_on_thread and is reached from the new thread by pointer,
// which holds only because that function joins the thread before it returns. An empty result after
// the join means the build failed.
struct ContextJob {
  const StartupSeams* seams;
  std::unique_ptr<context::Assets> assets;
  std::optional<context::AppContext> result;
};

// An exception that leaves a thread's start function ends the process through std::terminate, so
// failures stop here. Both handlers leave result empty, and that is how the caller learns of them;
// the return value is not used.
void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  set_thread_name(names::kContextThreadName);
  try {
    job->result.emplace(job->seams->build_context(std::move(job->assets)));
  } catch (const Fatal&) {
    // The report has been written.
  } catch (const std::exception& e) {
    write_fatal_report(e.what(), SourceLocation::current());
  }
  return nullptr;
}

// Builds the application context on a thread of its own with the given stack.
context::AppContext build_context_on_thread(const StartupSeams& seams) {
  // The assets are fetched here, on the calling thread, and only their use moves to the new one.
  ContextJob job{&seams, seams.assets(), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, seams.context_stack_size);
  pthread_t thread{};
  // pthread calls return their error code instead of setting errno. A rejected stack size skips
  // the creation, so rc holds the first failure and one check below covers both calls.
  if (rc == 0) rc = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack: " + os_error(rc));
  // The join also makes the other thread's writes to job visible here, so result is read without a
  // lock.
  pthread_join(thread, nullptr);
  if (!job.result) {
    static constexpr char kLine[] =
        "the generated application context failed with an unrecoverable error during its creation\n";
    // The length leaves out the terminating zero byte of the array.
    std::fwrite(kLine, 1, sizeof kLine - 1, stderr);
    // _exit does not flush stdio buffers, so the line is flushed first.
    std::fflush(stderr);
    _exit(101);  // no unwinding, no clean-up
  }
  return std::move(*job.result);
}

}  // namespace

// Fields not set here keep their member defaults: the 8 MiB stack, no extra plugins and no extra
// families.
StartupSeams default_seams() {
  StartupSeams s;
  s.random = util::os_random;
  s.build_context = context::build_context;
  s.assets = context::embedded_assets;
  s.platform = default_platform;
  s.setup_hook = setup;
  return s;
}

std::vector<shell::Plugin> bridge_plugins(const std::shared_ptr<BridgeParts>& parts,
                                          std::function<void(BridgeParts&)> extra_families) {
  std::vector<shell::Plugin> plugins;
  // This entry has to stay first. The hooks after it dereference parts->bridge, parts->events or
  // parts->channels, which are null until this one has run.
  plugins.push_back({"bridge", [parts](shell::App& app) {
                       parts->bridge = std::make_unique<bridge::Bridge>(app);
                       parts->events = std::make_unique<bridge::Events>(*parts->bridge);
                       parts->channels = std::make_unique<bridge::Channels>(*parts->bridge);
                       parts->bridge->install();
                       parts->events->install();
                       parts->channels->install();
                       return ok_status();
                     }});
  auto family = [&](std::string name, std::function<void(bridge::Family&)> fill) {
    // name and fill are captured by copy because the hook runs after this function, and the
    // helper's own parameters, are gone.
    plugins.push_back({name, [parts, name, fill](shell::App&) {
                         auto& f = parts->bridge->add_family(name);
                         if (fill) fill(f);
                         return ok_status();
                       }});
  };
  family("path", commands::register_path);
  family("event", [parts](bridge::Family& f) { parts->events->register_family(f); });
  family("window", commands::register_window);
  family("webview", commands::register_webview);
  family("app", commands::register_app);
  family("resources", commands::register_resources);
  family("image", commands::register_image);
  // parts->channels is dereferenced when the hook runs, not while the list is being built, when it
  // is still null.
  family("menu", [parts](bridge::Family& f) { commands::register_menu(f, *parts->channels); });
  family(std::string(names::kChannelFamily),
         [parts](bridge::Family& f) { parts->channels->register_family(f); });
  // Calling an empty std::function throws, so the entry is added only when there is something to
  // call.
  if (extra_families)
    plugins.push_back({"extra", [parts, extra_families](shell::App&) {
                         extra_families(*parts);
                         return ok_status();
                       }});
  return plugins;
}

void run_with(StartupSeams seams) {
  shell::give_large_blocks_back_when_freed();
  try {
    auto builder = shell::Builder::create(seams.random);
    if (!builder) fatal("failed to create the invoke key: " + builder.error().text);
    builder->setup(seams.setup_hook);
    // Declared before the app: the bridge outlives it (its commands and hooks use the bridge).
    auto parts = std::make_shared<BridgeParts>();
    // All plugins are added before build, which consumes the builder. Each hook holds its own
    // reference to parts.
    for (auto& plugin : bridge_plugins(parts, seams.extra_families)) builder->plugin(std::move(plugin));
    for (auto& plugin : seams.extra_plugins) builder->plugin(std::move(plugin));

    context::AppContext context = build_context_on_thread(seams);

    // The platform is created only now, after the context thread has finished, so a failed context
    // ends the process before any platform exists.
    auto app = std::move(*builder).build(std::move(context), seams.platform());
    if (!app) fatal("error while running the application: " + app.error().text);
    // Before the loop, and so before any web view opens the data store.
    const shell::LaunchDecision launch = (*app)->claim_instance();
    // The message is written whether or not this launch goes on to run.
    if (!launch.message.empty()) {
      const std::string line = launch.message + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
    }
    if (!launch.run) std::exit(launch.status);
    if (auto s = (*app)->run(); !s) fatal("error while running the application: " + s.error().text);
    // The exit event has run and every resource table is released; the shell
    // itself is not torn down.
    std::exit(0);
  } catch (const Fatal&) {
    // The same status as a failed context build, but reached after unwinding, so the locals of the
    // try block have been destroyed.
    std::exit(101);
  }
}

void run() { run_with(default_seams()); }

}  // namespace morvel::app_lib
