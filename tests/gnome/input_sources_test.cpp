// The active input source as the GNOME desktop reads it from dconf's database: the
// databases are made by dconf's own compiler from settings in its key-file form.
#include "platform/gnome/input_sources.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../process/missing_server.h"
#include "../process/on_path.h"
#include "../process/server.h"

namespace {

// The database of these settings of org.gnome.desktop.input-sources (GVariant text);
// empty when dconf's compiler is missing.
std::string databaseOf(const std::string &settings) {
  std::string failure;
  std::string dir = testproc::freshFolder(INPUTSYNTH_GNOME_RUNTIME_ROOT, "dconf", failure);
  if (dir.empty()) return "";
  std::filesystem::create_directories(dir + "/keyfiles");
  std::ofstream(dir + "/keyfiles/settings") << "[org/gnome/desktop/input-sources]\n" << settings;
  std::string database;
  // Not through a shell: the folder's path may hold a quote (make test's copy).
  pid_t pid =
      testproc::spawnLogged({testproc::onPath("dconf"), "compile", dir + "/db", dir + "/keyfiles"},
                            {"PATH=/usr/local/bin:/usr/bin:/bin"}, dir + "/compile.log");
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  if (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::ifstream in(dir + "/db", std::ios::binary);
    database.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(dir);
  return database;
}

TEST(GnomeInputSources, TheActiveSourceIsTheLastSwitchedToOfTheSources) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "('xkb', 'layout" + std::to_string(i) + "'), ";
  const struct {
    const char *name;
    std::string settings;
    bool found;
    const char *layout, *variant;
    size_t options;
  } rows[] = {
      {"switched to the second, with a variant and options",
       "sources=[('xkb', 'us'), ('xkb', 'de+nodeadkeys')]\n"
       "mru-sources=[('xkb', 'de+nodeadkeys'), ('xkb', 'us')]\n"
       "xkb-options=['lv3:ralt_switch', 'compose:rctrl']\n",
       true, "de", "nodeadkeys", 2},
      {"never switched: the first", "sources=[('xkb', 'fr'), ('xkb', 'de')]\n", true, "fr", "", 0},
      {"the last switched to is no source any more",
       "sources=[('xkb', 'de')]\nmru-sources=[('xkb', 'fr'), ('xkb', 'de')]\n", true, "de", "", 0},
      {"an input-method engine's source: its layout is not named",
       "sources=[('ibus', 'libpinyin'), ('xkb', 'us')]\n", false, "", "", 0},
      {"no sources: the compositor's own keymap", "mru-sources=[('xkb', 'de')]\n", false, "", "",
       0},
      // Past 255 bytes the array's offsets are two bytes wide.
      {"a long list", "sources=[" + many + "('xkb', 'ru')]\nmru-sources=[('xkb', 'ru')]\n", true,
       "ru", "", 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::string database = databaseOf(row.settings);
    if (database.empty())
      SKIP_WITHOUT_SERVER() << "no dconf compiler (make test installs dconf-cli)";
    platform::gnome::InputSource source;
    ASSERT_EQ(platform::gnome::activeInputSourceIn(database, source), row.found);
    if (!row.found) continue;
    EXPECT_EQ(source.layout, row.layout);
    EXPECT_EQ(source.variant, row.variant);
    EXPECT_EQ(source.options.size(), row.options);
  }
  platform::gnome::InputSource source;
  EXPECT_FALSE(platform::gnome::activeInputSourceIn("not a database", source));
  EXPECT_FALSE(platform::gnome::activeInputSourceIn("", source));
}

}  // namespace
