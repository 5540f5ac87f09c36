// The kv_rc command: what it writes on success (the C++ and a depfile of
// everything the script read), and that a failing script leaves one line on
// stderr and no output file, not even one from an earlier run.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Runs kv_rc with the arguments (already quoted as the shell needs) and
// returns its exit status; stderr goes to errors.txt in the folder.
int run_kv_rc(const kv::test::TempDir& dir, const std::string& arguments)
{
    std::string command = std::string("'") + KV_RC_COMMAND + "' " + arguments + " 2>'" + (dir.path() / "errors.txt").string() + "'";
    return std::system(command.c_str());
}

std::string in(const kv::test::TempDir& dir, const char* name)
{
    return "'" + (dir.path() / name).string() + "'";
}

TEST(RcCommand, WritesTheTablesAndADepfile)
{
    kv::test::TempDir dir;
    dir.write("app.rc", "#include \"ids.h\"\nIDS_HELLO_TABLE TEXT FILE \"hello.txt\"\nSTRINGTABLE BEGIN 1 \"hi\" END\n");
    dir.write("ids.h", "#define IDS_HELLO_TABLE 7\n");
    dir.write("hello.txt", "hello");
    int status = run_kv_rc(dir, in(dir, "app.rc") + " -o " + in(dir, "app.cpp") + " --symbol app::resources --module APP --depfile " + in(dir, "app.d"));
    ASSERT_EQ(status, 0) << dir.read("errors.txt");
    std::string cpp = dir.read("app.cpp");
    EXPECT_NE(cpp.find("const ::kv::ModuleResources resources { \"APP\", rc_entries };"), std::string::npos) << cpp;
    EXPECT_NE(cpp.find("{ 1, \"hi\" }"), std::string::npos);
    std::string depfile = dir.read("app.d");
    for (const char* name : { "app.cpp:", "app.rc", "ids.h", "hello.txt" })
        EXPECT_NE(depfile.find((dir.path() / name).lexically_normal().string()), std::string::npos) << name << " in\n" << depfile;
    EXPECT_EQ(dir.read("errors.txt"), "");
}

TEST(RcCommand, AFailingScriptLeavesNoOutput)
{
    kv::test::TempDir dir;
    dir.write("app.rc", "STRINGTABLE BEGIN 1 \"ok\" END\n");
    ASSERT_EQ(run_kv_rc(dir, in(dir, "app.rc") + " -o " + in(dir, "app.cpp") + " --symbol resources --module APP"), 0);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "app.cpp"));

    dir.write("app.rc", "STRINGTABLE BEGIN 1 \"ok\" END\n1 DIALOG 0, 0 1, 1 BEGIN END\n");
    int status = run_kv_rc(dir, in(dir, "app.rc") + " -o " + in(dir, "app.cpp") + " --symbol resources --module APP");
    EXPECT_NE(status, 0);
    EXPECT_EQ(dir.read("errors.txt"), (dir.path() / "app.rc").string() + ":2: expected ',', found 1\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "app.cpp")) << "the earlier run's tables no longer match the script";
    for (const auto& file : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(file.path().string().find("partial"), std::string::npos) << file.path();
}

TEST(RcCommand, ABadSymbolIsRefused)
{
    kv::test::TempDir dir;
    dir.write("app.rc", "");
    EXPECT_NE(run_kv_rc(dir, in(dir, "app.rc") + " -o " + in(dir, "app.cpp") + " --symbol 'not a name' --module APP"), 0);
    EXPECT_EQ(dir.read("errors.txt"), "kv_rc: symbol not a name is not a C++ name\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "app.cpp"));
}

} // namespace
