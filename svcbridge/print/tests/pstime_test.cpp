// The date-times of the print records on the wire, under Europe/Berlin:
// local times around both daylight-saving switches of 2024 travel as the
// seconds that python3's zoneinfo gives them (the offset from before the
// switch for a time the clock skips or repeats), and seconds come back as
// the local time zoneinfo gives them. Times that could not come back as
// themselves travel as 0.
#include "svcbridge/print/psconvert.h"

#include <gtest/gtest.h>

#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SLocal {
    int year, month, day, hour, minute, second;
    std::string Arg() const {
        std::ostringstream text;
        text << year << ',' << month << ',' << day << ',' << hour << ',' << minute << ',' << second;
        return text.str();
    }
};

// An hour either side of 02:00 on both switch days, every 15 minutes, the
// last second before each switch, two ordinary days, the last second of 32 bits.
std::vector<SLocal> LocalTimes() {
    std::vector<SLocal> times;
    for (int day : {31, 27})
        for (int minutes = 60; minutes <= 180; minutes += 15)
            times.push_back({2024, day == 31 ? 3 : 10, day, minutes / 60, minutes % 60, 0});
    times.push_back({2024, 3, 31, 1, 59, 59});
    times.push_back({2024, 10, 27, 2, 59, 59});
    times.push_back({2024, 1, 15, 12, 0, 0});
    times.push_back({2024, 7, 15, 12, 0, 0});
    times.push_back({2106, 2, 7, 7, 28, 15});
    return times;
}

// 0, either side of both switches, the sign bit, the last value.
std::vector<std::string> Seconds() {
    return {"0", "1711846799", "1711846800", "1729987199", "1729987200", "1729990800", "2147483648", "4294967295"};
}

class BerlinTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = ::getenv("TZ");
        m_hadZone = zone != nullptr;
        m_zone = zone ? zone : "";
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    void TearDown() override {
        if (m_hadZone)
            ::setenv("TZ", m_zone.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // zoneinfo's answer for each argument: "L" and a local time as
    // y,m,d,h,m,s gives its seconds, "S" and seconds their local time.
    static std::vector<std::string> Zoneinfo(const std::vector<std::string>& args) {
        static const std::string script =
            "import sys\n"
            "from datetime import datetime\n"
            "from zoneinfo import ZoneInfo\n"
            "zone = ZoneInfo(\"Europe/Berlin\")\n"
            "for arg in sys.argv[1:]:\n"
            "    if arg[0] == \"L\":\n"
            "        print(int(datetime(*map(int, arg[1:].split(\",\")), tzinfo=zone).timestamp()))\n"
            "    else:\n"
            "        print(datetime.fromtimestamp(int(arg[1:]), zone).strftime(\"%Y-%m-%d %H:%M:%S\"))\n";
        // One run of python3 for the suite, which takes seconds to start.
        static std::vector<std::string> asked, answers;
        if (asked.empty()) {
            for (const std::string& arg : Inputs()) asked.push_back(arg);
            answers = Python(script, asked);
        }
        std::vector<std::string> lines;
        for (const std::string& arg : args)
            for (std::size_t i = 0; i < asked.size() && i < answers.size(); ++i)
                if (asked[i] == arg) lines.push_back(answers[i]);
        if (answers.size() != asked.size()) lines = answers;
        return lines;
    }
    static std::vector<std::string> Inputs() {
        std::vector<std::string> args;
        for (const SLocal& t : LocalTimes()) args.push_back("L" + t.Arg());
        for (const std::string& value : Seconds()) args.push_back("S" + value);
        return args;
    }

    static std::vector<std::string> Python(const std::string& script, const std::vector<std::string>& args) {
        std::string command = "/usr/bin/python3 -c '" + script + "'";
        for (const std::string& arg : args) command += " " + arg;
        command += " 2>&1";
        std::vector<std::string> lines;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return lines;
        std::array<char, 256> line{};
        while (::fgets(line.data(), static_cast<int>(line.size()), pipe)) {
            std::string text(line.data());
            if (!text.empty() && text.back() == '\n') text.pop_back();
            lines.push_back(text);
        }
        ::pclose(pipe);
        return lines;
    }

    bool m_hadZone = false;
    std::string m_zone;
};

TEST_F(BerlinTime, LocalTimesAroundTheSwitchesTravelAsZoneinfoSeconds) {
    const std::vector<SLocal> times = LocalTimes();
    std::vector<std::string> args;
    for (const SLocal& t : times) args.push_back("L" + t.Arg());
    const auto seconds = Zoneinfo(args);
    ASSERT_EQ(seconds.size(), times.size()) << "python3 with zoneinfo is needed: "
                                            << (seconds.empty() ? std::string() : seconds[0]);
    for (std::size_t i = 0; i < times.size(); ++i) {
        const SLocal& t = times[i];
        SCOPED_TRACE(t.Arg());
        const COleDateTime local(t.year, t.month, t.day, t.hour, t.minute, t.second);
        EXPECT_EQ(std::to_string(NSvcBridge::ToWireTime(local)), seconds[i]);
    }
}

TEST_F(BerlinTime, SecondsComeBackAsZoneinfoLocalTimes) {
    const std::vector<std::string> seconds = Seconds();
    std::vector<std::string> args;
    for (const std::string& value : seconds) args.push_back("S" + value);
    const auto locals = Zoneinfo(args);
    ASSERT_EQ(locals.size(), seconds.size()) << "python3 with zoneinfo is needed: "
                                             << (locals.empty() ? std::string() : locals[0]);
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        const COleDateTime back = NSvcBridge::FromWireTime(static_cast<std::uint32_t>(std::stoul(seconds[i])));
        ASSERT_EQ(back.GetStatus(), COleDateTime::valid) << seconds[i];
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", back.GetYear(), back.GetMonth(),
                      back.GetDay(), back.GetHour(), back.GetMinute(), back.GetSecond());
        EXPECT_EQ(text, locals[i]) << seconds[i];
    }
    // 0 is 1970-01-01 00:00 UTC, in Berlin one hour later.
    EXPECT_EQ(locals[0], "1970-01-01 01:00:00");
}

TEST_F(BerlinTime, TimesThatCannotComeBackTravelAsZero) {
    COleDateTime invalid(2024, 1, 1, 0, 0, 0);
    invalid.SetStatus(COleDateTime::invalid);
    const struct {
        const char* name;
        COleDateTime time;
    } cases[] = {
        {"1899", COleDateTime(1899, 12, 31, 23, 0, 0)},
        {"1950", COleDateTime(1950, 6, 1, 12, 0, 0)},
        {"the second before 1970 UTC", COleDateTime(1970, 1, 1, 0, 59, 59)},
        {"past 32 bits", COleDateTime(2106, 2, 7, 7, 28, 16)},
        {"invalid", invalid},
        {"the zero date-time (1899-12-30)", COleDateTime()},
    };
    for (const auto& c : cases) EXPECT_EQ(NSvcBridge::ToWireTime(c.time), 0u) << c.name;
    // The first second of 1970 UTC is 0 itself.
    EXPECT_EQ(NSvcBridge::ToWireTime(COleDateTime(1970, 1, 1, 1, 0, 0)), 0u);
    EXPECT_EQ(NSvcBridge::ToWireTime(COleDateTime(1970, 1, 1, 1, 0, 1)), 1u);
}

} // namespace
