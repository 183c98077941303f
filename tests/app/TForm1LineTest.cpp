// SPDX-License-Identifier: MIT
// A station whose Line.ini cannot be used says so at start-up and refuses every Go with the
// reason; it never numbers from TX.ini alone instead.
#include "RunStation.h"

#include <QFile>
#include <QLabel>

using namespace rfbind;
using namespace rfbind::test;

TEST(TForm1Line, AnUnusableLineIsSaidAtStartUpAndGoIsRefusedWithTheReason) {
    struct Case {
        const char* lineIni;
        const char* said; ///< part of the start-up message and of the reason under FAIL
    };
    const Case cases[] = {
        {"[Line]\nthis is not a setting\n", "line 2"},
        {"[Line]\nDatabase=http://line-server/x\n", "Database"},
        // A colon for '=': the line is named by its key, the password on it is not repeated.
        {"[Line]\nDatabase: postgresql://st:S3cret@line-server/x\n", "line 2 (Database)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineIni);
        RunStation rs;
        rs.s.station.putFile("Line.ini", c.lineIni);
        rs.start();
        ASSERT_EQ(rs.s.station.dialogs.messages.size(), 1u);
        const auto& shown = rs.s.station.dialogs.messages.front();
        EXPECT_EQ(shown.caption, "Line");
        EXPECT_TRUE(shown.text.contains(c.said)) << shown.text.toStdString();
        EXPECT_FALSE(shown.text.contains("S3cret")) << shown.text.toStdString();

        rs.nextUnit(3);
        rs.pressGo();
        EXPECT_EQ(rs.result(), "FAIL");
        auto* reason = rs.s.child<QLabel>("lblFailReason");
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(reason->text().startsWith("Line not usable: ")) << reason->text().toStdString();
        EXPECT_TRUE(reason->text().contains(c.said)) << reason->text().toStdString();
        EXPECT_FALSE(reason->text().contains("S3cret")) << reason->text().toStdString();
    }
}

TEST(TForm1Line, WithoutLineIniNothingIsSaidAndGoProgramsAsAlways) {
    RunStation rs;
    rs.start();
    EXPECT_TRUE(rs.s.station.dialogs.messages.empty());
    rs.nextUnit(3);
    rs.pressGo();
    EXPECT_EQ(rs.result(), "PASS");
}

TEST(TForm1Line, APasswordInALineIniOthersMayReadIsWarnedOfAtStartUp) {
    struct Case {
        QFileDevice::Permissions mode;
        bool warned;
    };
    const Case cases[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
             QFileDevice::ReadOther,
         true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, false},
    };
    for (const Case& c : cases) {
        RunStation rs;
        // No server listens there: the station starts offline, which is no refusal.
        rs.s.station.putFile("Line.ini", "[Line]\nDatabase=postgresql://st:S3cret@127.0.0.1:1/x\n");
        QFile::setPermissions(rs.s.station.folder.filePath("Line.ini"), c.mode);
        rs.start();
        ASSERT_EQ(rs.s.station.dialogs.messages.size(), c.warned ? 1u : 0u);
        if (!c.warned)
            continue;
        const auto& shown = rs.s.station.dialogs.messages.front();
        EXPECT_EQ(shown.caption, "Line");
        EXPECT_TRUE(shown.text.contains("Line.ini")) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains("chmod 600")) << shown.text.toStdString();
        EXPECT_FALSE(shown.text.contains("S3cret")) << shown.text.toStdString();
    }
}
