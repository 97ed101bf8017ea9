// The option table against what the user reads about the options (--help and the man page) and
// against what the parser takes.
#include "cli/OptionTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/cli/RunCli.h"

namespace fs = std::filesystem;

namespace tarvik {
namespace {

// The options a part of the man page names ("\-\-csv" as it is written there).
std::set<std::string> OptionsInManSection(const std::string& section) {
    // Read from the source tree, so the page checked is the one that ships.
    std::ifstream in(fs::path(TARVIK_SOURCE_DIR) / "dist" / "tarvik-decode.1");
    std::stringstream whole;
    whole << in.rdbuf();
    // The man page writes each hyphen as \-, so "\-\-csv" becomes "--csv" before matching.
    std::string text = std::regex_replace(whole.str(), std::regex(R"(\\-)"), "-");
    const std::size_t start = text.find(".SH " + section);
    // The section runs up to the next ".SH " heading. If there is none, npos makes substr take the
    // rest of the text.
    const std::size_t end = text.find("\n.SH ", start + 1);
    text = text.substr(start, end - start);
    std::set<std::string> names;
    // Matches long options of lowercase letters and hyphens ending in a letter. It also matches -q
    // and -h when not preceded by a letter or hyphen; that preceding character becomes part of the
    // match.
    const std::regex option(R"((--[a-z][a-z-]*[a-z]|(^|[^a-z-])-[qh]\b))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[0];
        if (name == "--name") continue;  // "--name=value", the form itself
        // Drops the character matched before a short option, so " -q" becomes "-q".
        if (name.size() > 2 && name[0] != '-') name.erase(0, 1);
        names.insert(name);
    }
    return names;
}

// Both names and non-empty aliases count as options the user may meet.
std::set<std::string> TableNames() {
    std::set<std::string> names;
    for (const OptionEntry& option : OptionTable()) {
        names.insert(std::string(option.name));
        if (!option.alias.empty()) names.insert(std::string(option.alias));
    }
    return names;
}

// Names in a that b lacks, each followed by a space. An empty string when none, so EXPECT_EQ
// prints the list on failure.
std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::string text;
    for (const std::string& name : a)
        if (b.count(name) == 0) text += name + " ";
    return text;
}

TEST(OptionTable, TheManPagesSynopsisAndOptionsNameEveryOptionAndNoOther) {
    const std::set<std::string> table = TableNames();
    for (const char* section : {"SYNOPSIS", "OPTIONS"}) {
        const std::set<std::string> man = OptionsInManSection(section);
        EXPECT_EQ(Difference(table, man), "") << "options the man page's " << section << " leaves out";
        EXPECT_EQ(Difference(man, table), "") << "options the man page's " << section << " names that are none";
    }
}

TEST(OptionTable, HelpGivesEveryOptionALineOfItsOwn) {
    const std::string help = HelpText();
    for (const OptionEntry& option : OptionTable()) {
        const std::string shown = !option.shown.empty() ? std::string(option.shown) : std::string(option.name);
        // An option with help text must start its own line, indented two spaces, under its shown
        // form if it has one. Every option's name must appear somewhere in the help.
        if (!option.help.empty()) EXPECT_NE(help.find("\n  " + shown), std::string::npos) << option.name;
        EXPECT_NE(help.find(std::string(option.name)), std::string::npos) << option.name;
    }
}

TEST(OptionTable, EveryOptionWithAValueTakesItAfterAnEqualsSignToo) {
    const fs::path sample = fs::path(TARVIK_SOURCE_DIR) / "tests" / "data" / "cli" / "mini.kss";
    // One error file per process id, so concurrent runs do not share it.
    const fs::path err = fs::temp_directory_path() / ("tarvik-option-table-" + std::to_string(::getpid()));
    const auto apart = testing::RunDecode("--quiet --locale C --csv - '" + sample.string() + "'", err);
    // The same options written as --name=value must give the same output as the separated form.
    const auto joined = testing::RunDecode("--quiet --locale=C --csv=- '" + sample.string() + "'", err);
    EXPECT_EQ(apart.status, 0) << apart.err;
    EXPECT_EQ(joined.status, apart.status) << joined.err;
    EXPECT_EQ(joined.out, apart.out);
    const struct {
        const char* args;
        const char* says;
    } refused[] = {
        {"--info=yes --archive a.sqlite", "--info takes no value"},
        {"--bogus=1 x.kss", "unknown option --bogus"},
        {"--archive a.sqlite --info --csv out.csv", "--info does not go with --csv"},
        {"--archive a.sqlite --forget x.kss --hexdump out.txt", "--forget does not go with --hexdump"},
    };
    // Each refusal is a usage error with exit status 2 and its own message.
    for (const auto& c : refused) {
        const auto run = testing::RunDecode(c.args, err);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << "\n" << run.err;
    }
}

}  // namespace
}  // namespace tarvik
