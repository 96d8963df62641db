// Path arithmetic on text and the base-directory tables, as pure functions.
#include "commands/path/path_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/path/base_directory.hpp"

using namespace morvel;
using namespace morvel::commands::path;

namespace {

// "ok:<text>" or "err:<text>", so that a table holds both outcomes.
std::string outcome(const Result<std::string>& r) { return r ? "ok:" + *r : "err:" + r.error().text; }

}  // namespace

// Works on the text alone and never looks at the disk: "." and empty components disappear and ".."
// removes the component before it. At the start of a relative path a ".." followed by more has
// nothing to remove and is dropped, so "../../a" gives "a", while ".." by itself stays.
TEST(PathText, Normalize) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A separator at the end is put back by adding "/" to the result. "a/b/" therefore stays as it
  // is, "../" comes down to nothing and gives "/", and the root "/" gives "//". A "\" at the end
  // of the input asks for the same "/".
  for (const auto c : {
           Case{"./a/../b/", "b/"},
           Case{"..", ".."},
           Case{".", "."},
           Case{"/", "//"},
           Case{"../", "/"},
           Case{"./", "/"},
           Case{"a/..", ""},
           Case{"", ""},
           Case{"a//b/./c", "a/b/c"},
           Case{"a/b/", "a/b/"},
           Case{"a/b/..", "a"},
           Case{"/a/./b/", "/a/b/"},
           Case{"/a/b/../../..", "/"},
           Case{"/..", "/"},
           Case{"../../a", "a"},
           Case{"//a//", "/a/"},
           // "\" is no separator, but no "/" is put after a result ending in it.
           Case{"a\\", "a\\/"},
           Case{"a\\/b", "a\\b"},
           Case{"a\\/b/..", ""},
           Case{"a/b\\..", "a/b\\.."},
       }) {
    // The quotes make an empty input visible in the failure message.
    EXPECT_EQ(normalize(c.in), c.out) << '"' << c.in << '"';
  }
}

// The parts are put together with "/" and then cleaned as one path. "a", "b/" and "../c" meet as
// a/b/../c and give "a/c". An empty outcome is written as ".", where normalize gives "".
TEST(PathText, Join) {
  struct Case {
    std::vector<std::string> parts;
    const char* out;
  };
  // A later part with a leading "/" is appended like the others: "a" and "/b" give "a/b". This is
  // where join differs from resolve, which starts over there.
  for (const auto& c : {
           Case{{"a", "b/", "../c"}, "a/c"},
           Case{{}, "."},
           Case{{"", ""}, "."},
           Case{{"a", "/b"}, "a/b"},
           Case{{"/", "a", ".."}, "/"},
           Case{{"..", "a"}, "a"},
           Case{{"a", "..", ".."}, "."},
           Case{{"a\\", "b"}, "a\\b"},
           Case{{"/x/", "./y/", "z"}, "/x/y/z"},
       }) {
    // Lists the parts in quotes, so that empty ones can be told apart when a case fails.
    std::string shown;
    for (const auto& p : c.parts) shown += '"' + p + "\" ";
    EXPECT_EQ(join(c.parts), c.out) << shown;
  }
}

// The current folder is passed in as text, which lets these cases run without touching the real
// one.
TEST(PathText, ResolveStartsFromTheCurrentFolderAndALaterAbsolutePartStartsOver) {
  struct Case {
    const char* current;
    std::vector<std::string> parts;
    const char* out;
  };
  // The result is absolute and, unlike that of normalize, has no "/" at its end except for the
  // root itself. Three ".." take /home/u/work to "/", and further ones stay there. Empty parts
  // change nothing, and "\" is an ordinary character, so "a\..\b" is one component.
  for (const auto& c : {
           Case{"/home/u/work", {}, "/home/u/work"},
           Case{"/home/u/work", {"a", "b"}, "/home/u/work/a/b"},
           Case{"/home/u/work", {"a", "/etc", "x"}, "/etc/x"},
           Case{"/home/u/work", {"../../.."}, "/"},
           Case{"/home/u/work", {"../../../../.."}, "/"},
           Case{"/home/u/work", {"./a/./b/"}, "/home/u/work/a/b"},
           Case{"/home/u/work", {"", "a", ""}, "/home/u/work/a"},
           Case{"/home/u/work", {"//x//y/"}, "/x/y"},
           Case{"/home/u/work", {"a\\..\\b"}, "/home/u/work/a\\..\\b"},
           Case{"/", {".."}, "/"},
           Case{"/", {}, "/"},
       }) {
    EXPECT_EQ(resolve(c.current, c.parts), c.out) << c.current << " + " << c.parts.size() << " parts";
  }
}

// The three functions agree on what the last component is: separators and "." at the end of the
// path are passed over first, so "/a/./" has the basename "a" and the dirname "/".
TEST(PathText, DirnameExtnameBasenameAndIsAbsolute) {
  struct Case {
    const char* path;
    const char* dirname;
    const char* extname;
    const char* basename;
  };
  // The table below keeps bare pointers into these strings, so they must live as long as it does.
  const std::string no_parent = "err:path does not have a parent";
  const std::string no_ext = "err:path does not have an extension";
  const std::string no_base = "err:path does not have a basename";
  // An empty answer and an error are different outcomes: "file.txt" has the empty dirname "ok:",
  // while "/" has no parent. The same goes for extensions: "a." has an empty one, but ".bashrc"
  // has none, because a dot at the very start does not begin an extension. A path ending in ".."
  // has a parent but neither a basename nor an extension.
  for (const auto c : {
           Case{"file.txt", "ok:", "ok:txt", "ok:file.txt"},
           Case{"/", no_parent.c_str(), no_ext.c_str(), no_base.c_str()},
           Case{"", no_parent.c_str(), no_ext.c_str(), no_base.c_str()},
           Case{"//", no_parent.c_str(), no_ext.c_str(), no_base.c_str()},
           Case{"/.", no_parent.c_str(), no_ext.c_str(), no_base.c_str()},
           Case{".", "ok:", no_ext.c_str(), no_base.c_str()},
           Case{"./", "ok:", no_ext.c_str(), no_base.c_str()},
           Case{"..", "ok:", no_ext.c_str(), no_base.c_str()},
           Case{"a/..", "ok:a", no_ext.c_str(), no_base.c_str()},
           Case{"a/b/c", "ok:a/b", no_ext.c_str(), "ok:c"},
           Case{"/a", "ok:/", no_ext.c_str(), "ok:a"},
           Case{"/a/./", "ok:/", no_ext.c_str(), "ok:a"},
           Case{"a/b/", "ok:a", no_ext.c_str(), "ok:b"},
           Case{"a//b//", "ok:a", no_ext.c_str(), "ok:b"},
           Case{"a//b/c", "ok:a//b", no_ext.c_str(), "ok:c"},  // the middle stays as written
           Case{"a/./b", "ok:a", no_ext.c_str(), "ok:b"},
           Case{"./a", "ok:.", no_ext.c_str(), "ok:a"},
           Case{".bashrc", "ok:", no_ext.c_str(), "ok:.bashrc"},
           Case{"a/b.tar.gz", "ok:a", "ok:gz", "ok:b.tar.gz"},
           Case{"a.", "ok:", "ok:", "ok:a."},
           Case{"...", "ok:", "ok:", "ok:..."},
           Case{".a.b", "ok:", "ok:b", "ok:.a.b"},
           Case{"dir.d/", "ok:", "ok:d", "ok:dir.d"},
           Case{"x.txt/.", "ok:", "ok:txt", "ok:x.txt"},
           Case{"r\xC3\xA9sum\xC3\xA9.p\xC3\xA9", "ok:", "ok:p\xC3\xA9", "ok:r\xC3\xA9sum\xC3\xA9.p\xC3\xA9"},
       }) {
    EXPECT_EQ(outcome(dirname(c.path)), c.dirname) << "dirname \"" << c.path << '"';
    EXPECT_EQ(outcome(extname(c.path)), c.extname) << "extname \"" << c.path << '"';
    // No suffix is given here, so the whole last component comes back.
    EXPECT_EQ(outcome(basename(c.path, std::nullopt)), c.basename) << "basename \"" << c.path << '"';
  }

  struct Ext {
    const char* path;
    const char* ext;
    const char* out;
  };
  // The suffix is cut off as plain text, not as an extension: "txt" leaves "file." with its dot.
  // It may take the whole name and leave "", and one that does not match changes nothing. For "a/"
  // it is compared with the component "a", not with the text as written.
  for (const auto c : {Ext{"dir/file.txt", ".txt", "file"}, Ext{"dir/file.txt", "txt", "file."},
                       Ext{"file.txt", "file.txt", ""}, Ext{"file.txt", "x", "file.txt"},
                       Ext{"file.txt", "", "file.txt"}, Ext{"a/", "a", ""}}) {
    EXPECT_EQ(outcome(basename(c.path, c.ext)), std::string("ok:") + c.out) << c.path << " less " << c.ext;
  }
  // A suffix does not make up for a missing name: the error stays the same as without one.
  EXPECT_EQ(outcome(basename("a/..", ".")), no_base);

  // A leading "/" is what decides, so the empty path counts as relative.
  EXPECT_TRUE(is_absolute("/a"));
  EXPECT_TRUE(is_absolute("//"));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("./a"));
}

TEST(PathText, LongInputsTakeLinearTime) {
  // A million components, then as many "..": quadratic work would not finish.
  std::string deep;
  // Builds 5,000,000 bytes in all: 2 for each "a/" and 3 for each "../", with as many steps up as
  // down.
  for (int i = 0; i < 1'000'000; ++i) deep += "a/";
  for (int i = 0; i < 1'000'000; ++i) deep += "../";
  // All the components cancel out, and the "/" at the end of the input is put back after the empty
  // result.
  EXPECT_EQ(normalize(deep), "/");
  // The climb ends exactly where it began, so "/r" itself is not removed.
  EXPECT_EQ(resolve("/r", std::vector<std::string>{deep}), "/r");
  // The long part cancels to nothing and leaves just the second one.
  EXPECT_EQ(join(std::vector<std::string>{deep, "b"}), "b");
  // dirname cuts off the last component without resolving "..": the 4 characters removed are the
  // final "/../", as "a/.." gives "a".
  EXPECT_EQ(outcome(dirname(deep)), "ok:" + deep.substr(0, deep.size() - 4));
}

// ---------------------------------------------------------------- base directories

namespace {

// The last component of the application's own folders, as in /home/ada/.config/com.morvel.desktop.
// Being a literal, it outlives the FolderSources made from it.
constexpr std::string_view kId = "com.morvel.desktop";

// Sets just three folders: in this layout the others, such as Library/Caches, are worked out from
// the home folder. An empty `home` stands for a system that reports none.
FolderSources mac(std::string home = "/Users/ada") {
  platform::UserFolders f;
  f.home = std::move(home);
  f.temporary = "/var/folders/zz/T/";  // as the system gives it, with a trailing "/"
  f.executable = "/Applications/Morvel.app/Contents/MacOS/Morvel";
  return {f, kId, FolderLayout::MacBundle};
}

// The executable is a parameter because the resources folder is worked out from where it lies.
FolderSources linux(std::string executable = "/usr/bin/morvel") {
  platform::UserFolders f;
  f.home = "/home/ada";
  f.temporary = "/tmp";
  f.executable = std::move(executable);
  f.config = "/home/ada/.config";
  f.data = "/home/ada/.local/share";
  f.cache = "/home/ada/.cache";
  f.state = "/home/ada/.local/state";
  f.runtime = "/run/user/1000";
  f.music = "/home/ada/Music";
  f.documents = "/home/ada/Documents";
  f.downloads = "/home/ada/Downloads";
  f.pictures = "/home/ada/Pictures";
  f.public_share = "/home/ada/Public";
  f.videos = "";  // not configured in user-dirs.dirs
  f.desktop = "/home/ada/Desktop";
  f.templates = "/home/ada/Templates";
  return {f, kId, FolderLayout::Freedesktop};
}

}  // namespace

// Runs each code through both layouts, so a change made for one system that alters the other shows
// up here.
TEST(BaseDirectory, EveryCodeOnBothLayouts) {
  const std::string unknown = "err:unknown path";
  // Entry 0 belongs to code 1. Codes 3, 4 and 5 share one folder here, as do 13, 14 and 15 with
  // the identifier added, while 19, 22 and 23 have no folder. The temporary folder comes out
  // without the "/" it was reported with.
  const std::vector<std::string> mac_table = {
      "ok:/Users/ada/Music",
      "ok:/Users/ada/Library/Caches",
      "ok:/Users/ada/Library/Application Support",
      "ok:/Users/ada/Library/Application Support",
      "ok:/Users/ada/Library/Application Support",
      "ok:/Users/ada/Documents",
      "ok:/Users/ada/Downloads",
      "ok:/Users/ada/Pictures",
      "ok:/Users/ada/Public",
      "ok:/Users/ada/Movies",
      "ok:/Applications/Morvel.app/Contents/Resources",
      "ok:/var/folders/zz/T",
      "ok:/Users/ada/Library/Application Support/com.morvel.desktop",
      "ok:/Users/ada/Library/Application Support/com.morvel.desktop",
      "ok:/Users/ada/Library/Application Support/com.morvel.desktop",
      "ok:/Users/ada/Library/Caches/com.morvel.desktop",
      "ok:/Users/ada/Library/Logs/com.morvel.desktop",
      "ok:/Users/ada/Desktop",
      unknown,
      "ok:/Users/ada/Library/Fonts",
      "ok:/Users/ada",
      unknown,
      unknown,
  };
  // In this layout 3 and 4 differ, while 4 and 5 still agree. Logs (17) lie in a "logs" folder
  // below the application's state folder, where macOS has the identifier below Library/Logs.
  const std::vector<std::string> linux_table = {
      "ok:/home/ada/Music",
      "ok:/home/ada/.cache",
      "ok:/home/ada/.config",
      "ok:/home/ada/.local/share",
      "ok:/home/ada/.local/share",
      "ok:/home/ada/Documents",
      "ok:/home/ada/Downloads",
      "ok:/home/ada/Pictures",
      "ok:/home/ada/Public",
      unknown,  // no videos folder configured
      "ok:/usr/share/com.morvel.desktop",
      "ok:/tmp",
      "ok:/home/ada/.config/com.morvel.desktop",
      "ok:/home/ada/.local/share/com.morvel.desktop",
      "ok:/home/ada/.local/share/com.morvel.desktop",
      "ok:/home/ada/.cache/com.morvel.desktop",
      "ok:/home/ada/.local/state/com.morvel.desktop/logs",
      "ok:/home/ada/Desktop",
      "ok:/home/ada/.local/bin",
      "ok:/home/ada/.local/share/fonts",
      "ok:/home/ada",
      "ok:/run/user/1000",
      "ok:/home/ada/Templates",
  };
  // The upper bound has to match the 23 entries of both tables, since [] does not check its index.
  for (std::uint32_t code = 1; code <= 23; ++code) {
    EXPECT_EQ(outcome(base_directory(code, mac())), mac_table[code - 1]) << "macOS code " << code;
    EXPECT_EQ(outcome(base_directory(code, linux())), linux_table[code - 1]) << "Linux code " << code;
  }
  // The values on either side of the range are refused with the same text as a folder that does
  // not exist.
  EXPECT_EQ(outcome(base_directory(0, mac())), unknown);
  EXPECT_EQ(outcome(base_directory(24, linux())), unknown);
}

TEST(BaseDirectory, WithoutAHomeFolderOnlyTemporaryAndResourcesAreKnown) {
  for (std::uint32_t code = 1; code <= 23; ++code) {
    // Code 11 comes from the executable's path and code 12 from the reported temporary folder, so
    // neither needs a home.
    const bool known = code == 11 || code == 12;
    EXPECT_EQ(base_directory(code, mac("")).ok(), known) << code;
  }
  // A relative base folder is ignored for its default under home; a relative
  // user folder is no folder.
  auto sources = linux();
  sources.folders.config = "relative/config";
  sources.folders.state = "";
  sources.folders.music = "Music";
  // "relative/config" is passed over and the default is built from the home folder: /home/ada plus
  // .config.
  EXPECT_EQ(outcome(base_directory(3, sources)), "ok:/home/ada/.config");
  // An empty state folder is treated like a relative one and falls back to .local/state under
  // home.
  EXPECT_EQ(outcome(base_directory(17, sources)), "ok:/home/ada/.local/state/com.morvel.desktop/logs");
  // The music folder has no default to fall back on, so a relative value leaves it unknown.
  EXPECT_EQ(outcome(base_directory(1, sources)), "err:unknown path");
  sources.folders.home = "";
  // The config folder is still the relative one, and without a home its default cannot be built
  // either.
  EXPECT_EQ(outcome(base_directory(13, sources)), "err:unknown path");
  // Reported folders are cleaned.
  sources.folders.data = "/home//ada/./.local/share/";
  // The home folder is still empty here: an absolute reported data folder is enough by itself.
  EXPECT_EQ(outcome(base_directory(14, sources)), "ok:/home/ada/.local/share/com.morvel.desktop");
}

// Only the text of the executable's path counts; the folders named here need not exist.
TEST(BaseDirectory, TheResourcesFolderFollowsWhereTheExecutableLies) {
  struct Case {
    const char* executable;
    FolderLayout layout;
    const char* folder;
  };
  // A macOS layout takes Resources beside the folder holding the executable, bundle or not:
  // /Users/ada/build/src/morvel gives /Users/ada/build/Resources. A Freedesktop layout looks at
  // that folder's name: "bin" leads to the neighbouring share folder with the identifier, and
  // another name to "resources" right beside the executable.
  for (const auto c : {
           Case{"/Applications/Morvel.app/Contents/MacOS/Morvel", FolderLayout::MacBundle,
                "/Applications/Morvel.app/Contents/Resources"},
           Case{"/Users/ada/build/src/morvel", FolderLayout::MacBundle, "/Users/ada/build/Resources"},
           Case{"/usr/bin/morvel", FolderLayout::Freedesktop, "/usr/share/com.morvel.desktop"},
           Case{"/usr/local/bin/morvel", FolderLayout::Freedesktop, "/usr/local/share/com.morvel.desktop"},
           Case{"/opt/morvel/bin/morvel", FolderLayout::Freedesktop, "/opt/morvel/share/com.morvel.desktop"},
           Case{"/bin/morvel", FolderLayout::Freedesktop, "/share/com.morvel.desktop"},
           Case{"/home/ada/morvel/build/src/morvel", FolderLayout::Freedesktop,
                "/home/ada/morvel/build/src/resources"},
           Case{"/morvel", FolderLayout::Freedesktop, "/resources"},
       }) {
    // One set of folders serves both layouts, since the executable, the identifier and the layout
    // decide the result.
    auto sources = linux(c.executable);
    sources.layout = c.layout;
    EXPECT_EQ(resources_folder(sources), std::optional<std::string>(c.folder)) << c.executable;
  }
  // An empty or relative executable path gives no starting point, hence no folder.
  EXPECT_EQ(resources_folder(linux("")), std::nullopt);
  EXPECT_EQ(resources_folder(linux("morvel")), std::nullopt);
  // Through base_directory the missing folder becomes the same error as for the other codes.
  EXPECT_EQ(outcome(base_directory(11, linux(""))), "err:unknown path");
}

TEST(BaseDirectory, AppendedPathsAndTheConfinedResourcesFolder) {
  struct Case {
    std::uint32_t code;
    // Absent and empty are not the same: for code 21 no path gives "/Users/ada", while "" is
    // appended and gives "/Users/ada/".
    std::optional<std::string_view> path;
    const char* out;
  };
  const auto sources = mac();
  // Code 11 keeps the result below the resources folder by renaming instead of resolving: ".."
  // becomes "_up_", a leading "/" becomes "_root_", and "." and empty components are dropped.
  // "a/../../b" thus turns into a/_up_/_up_/b, with nothing cancelled. The other codes do no such
  // rewriting.
  for (const auto& c : {
           Case{14, std::nullopt, "ok:/Users/ada/Library/Application Support/com.morvel.desktop"},
           Case{14, "a/b.json", "ok:/Users/ada/Library/Application Support/com.morvel.desktop/a/b.json"},
           Case{11, "../x", "ok:/Applications/Morvel.app/Contents/Resources/_up_/x"},
           Case{11, "/etc/passwd", "ok:/Applications/Morvel.app/Contents/Resources/_root_/etc/passwd"},
           Case{11, "./a/./b/", "ok:/Applications/Morvel.app/Contents/Resources/a/b"},
           Case{11, "a/../../b", "ok:/Applications/Morvel.app/Contents/Resources/a/_up_/_up_/b"},
           Case{11, "..", "ok:/Applications/Morvel.app/Contents/Resources/_up_"},
           Case{11, "", "ok:/Applications/Morvel.app/Contents/Resources"},
           Case{11, "//", "ok:/Applications/Morvel.app/Contents/Resources/_root_"},
           Case{21, "/etc", "ok:/etc"},                 // an absolute path replaces the folder
           Case{21, "x/../y", "ok:/Users/ada/x/../y"},  // appended as it is
           Case{21, "", "ok:/Users/ada/"},
           Case{19, std::nullopt, "err:unknown path"},
           Case{19, "x", "err:unknown path"},
       }) {
    // "(none)" sets an absent path apart from an empty one in the failure message.
    EXPECT_EQ(outcome(resolve_directory(c.code, c.path, sources)), c.out)
        << c.code << " " << c.path.value_or("(none)");
  }
}

// This text ends the argument errors for a bad `directory`, so pages see it word for word.
TEST(BaseDirectory, TheExpectedCodeTextListsEveryCode) {
  EXPECT_EQ(expected_code_text(),
            "a base directory code, one of 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, "
            "19, 20, 21, "
            "22, 23");
}
