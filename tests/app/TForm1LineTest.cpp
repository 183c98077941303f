// SPDX-License-Identifier: MIT
// A station whose Line.ini cannot be used says so at start-up and refuses every Go with the
// reason; it never numbers from TX.ini alone instead.
#include "RunStation.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSysInfo>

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

// The refused units of a station whose line cannot be used are journalled under the name it was
// given, not the host's, so the line's report shows them where the supervisor looks.
TEST(TForm1Line, AStationWithAnUnusableLineKeepsItsConfiguredName) {
    struct Case {
        const char* lineIni; // empty: none
        const char* database;
        const char* station;
        const char* journalled;
    };
    const Case cases[] = {
        {"", "http://line-server/x", "station-7", "station-7"},
        {"[Line]\nthis is not a setting\n", "", "station-8", "station-8"},
        {"[Line]\nthis is not a setting\n", "postgresql://st@127.0.0.1:1/x", "station-9",
         "station-9"},
        {"[Line]\nDatabase=postgresql://st@127.0.0.1:1/x\nStation=Prüfplatz-3\n",
         "http://line-server/x", "", "Prüfplatz-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineIni + std::string(" ") + c.database + " " + c.station);
        RunStation rs;
        if (*c.lineIni)
            rs.s.station.putFile("Line.ini", c.lineIni);
        rs.s.station.lineDatabase = c.database;
        rs.s.station.lineStation = c.station;
        rs.start();
        rs.nextUnit(3);
        rs.pressGo();
        EXPECT_EQ(rs.result(), "FAIL");
        QDir log(rs.s.station.folder.filePath("Log"));
        const QStringList journals = log.entryList({"attempts-*.csv"}, QDir::Files);
        ASSERT_EQ(journals.size(), 1);
        QFile journal(log.filePath(journals.first()));
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(journal.readAll()).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2);
        const QStringList fields = lines[1].split(',');
        ASSERT_GE(fields.size(), 14) << lines[1].toStdString();
        EXPECT_EQ(fields[5], "line_unusable");
        const std::string expected =
            *c.journalled ? c.journalled : QSysInfo::machineHostName().toStdString();
        // The journal ends with station, recipe, pool (the reason before may hold commas).
        EXPECT_EQ(fields[fields.size() - 3].toStdString(), expected) << lines[1].toStdString();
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
