/*
 * Feeds word lists, without the program name, to parse_command_line and checks the two kinds of
 * answer it gives. When there is work to do, run holds the settings; otherwise run is empty, and
 * status and text say how to exit and what to print. Status 0 goes with requested help or version,
 * 2 with a wrong command line.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarsel {
namespace {

using Words = std::vector<std::string>;

TEST(CommandLine, DefaultsAndEveryOption)
{
    ParsedCommandLine p = parse_command_line({"field.fdt"});
    ASSERT_TRUE(p.run);
    EXPECT_EQ(p.run->data_files, Words{"field.fdt"});
    EXPECT_EQ(p.run->weight_number, 2);
    EXPECT_EQ(p.run->output, "");
    EXPECT_FALSE(p.run->force);
    EXPECT_EQ(p.run->bootstrap, 1000);
    EXPECT_EQ(p.run->seed, 1u);
    EXPECT_EQ(p.run->confidence, 95.0);
    EXPECT_EQ(p.run->misfit_limit, 30.0);
    EXPECT_FALSE(p.run->drop_not_explained);
    EXPECT_FALSE(p.run->quiet);

    // Each value differs from its default (bootstrap 0 against 1000, say), so an option parsed but
    // not stored would show.
    p = parse_command_line({"-w",     "4",
                            "-o",     "out.cdm",
                            "-f",     "--json",
                            "r.json", "--faults",
                            "r.csv",  "--bootstrap",
                            "0",      "--seed",
                            "77",     "--confidence",
                            "90",     "--misfit-limit",
                            "20.5",   "--drop-not-explained",
                            "-q",     "a.fdt"});
    // ASSERT, not EXPECT: the lines below dereference run, which is empty if parsing failed.
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->weight_number, 4);
    EXPECT_EQ(p.run->output, "out.cdm");
    EXPECT_TRUE(p.run->force);
    EXPECT_EQ(p.run->json, "r.json");
    EXPECT_EQ(p.run->faults, "r.csv");
    EXPECT_EQ(p.run->bootstrap, 0);
    EXPECT_EQ(p.run->seed, 77u);
    EXPECT_EQ(p.run->confidence, 90.0);
    EXPECT_EQ(p.run->misfit_limit, 20.5);
    EXPECT_TRUE(p.run->drop_not_explained);
    EXPECT_TRUE(p.run->quiet);

    // After "--" a leading dash no longer marks an option, so -odd.fdt is a data file. Several
    // files are accepted here because no -o names a single output.
    p = parse_command_line({"--weight=3", "a.fdt", "b.fdt", "--", "-odd.fdt"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->weight_number, 3);
    EXPECT_EQ(p.run->data_files, (Words{"a.fdt", "b.fdt", "-odd.fdt"}));
}

// Each wrong command line gets one line on standard error and status 2.
TEST(CommandLine, WrongCommandLines)
{
    // Weight numbers 0 and 5 lie just outside 1 to 4, and confidence 100 is itself excluded.
    const Words cases[] = {
        {},
        {"--frobnicate", "a.fdt"},
        {"-w", "5", "a.fdt"},
        {"-w", "0", "a.fdt"},
        {"-w", "linear", "a.fdt"},
        {"-o", "out.cdm", "a.fdt", "b.fdt"},
        {"--bootstrap", "-1", "a.fdt"},
        {"--confidence", "100", "a.fdt"},
        {"--misfit-limit", "-5", "a.fdt"},
        {"--seed", "x", "a.fdt"},
        {"-o"},
    };
    for (const Words& words : cases) {
        const ParsedCommandLine p = parse_command_line(words);
        EXPECT_FALSE(p.run) << testing::PrintToString(words);
        EXPECT_EQ(p.status, 2) << testing::PrintToString(words);
        // Searching backwards from position 0 can match only at the start, making this a prefix
        // test.
        EXPECT_EQ(p.text.rfind("Tarsel: ", 0), 0u) << p.text;
        // The first newline must be the last character, hence exactly one line. Empty text would
        // pass here, as both sides become npos, but fails the prefix test.
        EXPECT_EQ(p.text.find('\n'), p.text.size() - 1) << p.text;
    }
}

TEST(CommandLine, HelpAndVersion)
{
    ParsedCommandLine p = parse_command_line({"--help"});
    EXPECT_FALSE(p.run);
    EXPECT_EQ(p.status, 0);
    for (const char* part :
         {"DATA_FILE", "--weight", "--output", "--force", "--json", "--faults", "--bootstrap", "--seed", "--confidence",
          "--misfit-limit", "--drop-not-explained", "--quiet", "hyperbolic tangent", "Exit status"})
        EXPECT_NE(p.text.find(part), std::string::npos) << part;
    p = parse_command_line({"--version"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.text, "Tarsel 1.0\n");
}

} // namespace
} // namespace tarsel
