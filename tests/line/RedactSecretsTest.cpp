// SPDX-License-Identifier: MIT
#include "line/PqxxFailure.h"
#include "line/RedactSecrets.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace rfbind;

namespace {

TEST(RedactSecrets, ThePasswordGoesInEveryFormTheRestStays) {
    struct Case {
        const char* name;
        const char* text;
        const char* database;
        const char* secret; // must be gone
        const char* kept;   // must stay
    };
    const Case cases[] = {
        {"as written", "could not connect to postgresql://st:Pw-1x@db:5433/line", 
         "postgresql://st:Pw-1x@db:5433/line", "Pw-1x", "db:5433/line"},
        {"decoded", "password \"p@ss:word\" refused for st",
         "postgresql://st:p%40ss%3Aword@db/line", "p@ss:word", "refused for st"},
        {"encoded", "invalid token \"p%40ss\" at db",
         "postgresql://st:p@ss@db/line", "p%40ss", "at db"},
        {"unencoded at, libpq's host", "could not translate host name \"ss-S3cret@db\"",
         "postgresql://st:p@ss-S3cret@db/line", "ss-S3cret", "could not translate host name"},
        {"password setting in the URI", "bad: postgresql://db/line?password=Q-9z&sslmode=x",
         "postgresql://db/line?password=Q-9z", "Q-9z", "sslmode=x"},
        {"malformed URI", "invalid percent-encoded token: \"Pct-S3cret%zz\"",
         "postgresql://st:Pct-S3cret%zz@db/line", "Pct-S3cret", "invalid percent-encoded"},
        {"another URI's password", "see postgresql://other:Else-7@elsewhere/x", "",
         "Else-7", "other:"},
        {"key=value string", "host=db user=st password='Kv 8' dbname=x", "", "Kv 8",
         "dbname=x"},
    };
    for (const Case& c : cases) {
        const std::string out = redactSecrets(c.text, c.database);
        EXPECT_EQ(out.find(c.secret), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(out.find(c.kept), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(out.find("***"), std::string::npos) << c.name << ": " << out;
    }
}

TEST(RedactSecrets, ConnectFailuresNoTryCanMendAreConfigurationErrors) {
    const std::string uri = "postgresql://st:Conn-S3cret@db/line?sslmode=verify-full";
    struct Case {
        const char* what;
        LineErrorKind kind;
    };
    const Case cases[] = {
        {"server does not support SSL, but SSL was required", LineErrorKind::Config},
        {"connection to server at \"db\" (10.0.0.5), port 5432 failed: root certificate file "
         "\"/home/st/.postgresql/root.crt\" does not exist\nEither provide the file, use the "
         "system's trusted roots with sslrootcert=system, or change sslmode",
         LineErrorKind::Config},
        {"SSL error: certificate verify failed", LineErrorKind::Config},
        {"invalid sslmode value: \"sometimes\"", LineErrorKind::Config},
        {"connection to server at \"db\" failed: FATAL:  password authentication failed for "
         "user \"st\"",
         LineErrorKind::LoginRejected},
        {"connection to server at \"db\" (10.0.0.5), port 5432 failed: Connection refused",
         LineErrorKind::Unreachable},
        {"could not translate host name \"db\" to address: Temporary failure in name resolution "
         "(postgresql://st:Conn-S3cret@db/line)",
         LineErrorKind::Unreachable},
    };
    for (const Case& c : cases) {
        const LineError e = lineErrorFromConnectFailure(std::runtime_error(c.what), uri);
        EXPECT_EQ(e.kind, c.kind) << c.what;
        EXPECT_EQ(e.message.find("Conn-S3cret"), std::string::npos) << e.message;
    }
}

} // namespace
