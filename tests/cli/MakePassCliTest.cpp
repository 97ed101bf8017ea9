// tarvik-make-pass as a user meets it on the command line: its version, and usage errors that say
// the reason and where the rest is, not the whole usage.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

struct GeneratorRun {
    int status = -1;
    std::string out, err;
};

GeneratorRun MakePass(const QStringList& args) {
    QProcess p;
    p.start(QString::fromLocal8Bit(TARVIK_MAKE_PASS_EXE), args);
    GeneratorRun r;
    if (!p.waitForFinished(60000)) return r;
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

TEST(MakePassCli, SaysItsVersionAndItsUsageErrorsInTwoLines) {
    const GeneratorRun version = MakePass({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tarvik-make-pass ") + TARVIK_VERSION + "\n");
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{"--frobnicate", "1"}, "unknown option --frobnicate"},
        {{"--frames", "ten", "--out", "x.kss"}, "not a count: --frames ten"},
        {{"--seed"}, "missing value after --seed"},
    };
    for (const auto& c : cases) {
        const GeneratorRun r = MakePass(c.args);
        EXPECT_EQ(r.status, 2) << c.reason;
        EXPECT_EQ(r.err, std::string("tarvik-make-pass: ") + c.reason + "\nTry 'tarvik-make-pass --help'.\n");
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
