/*
 * Turns calendar fields into a day count with the time of day as its fraction. Now splits the
 * system clock into local fields and passes them through the same encoding.
 */
#include "platform/winapi/DateTime.h"

#include <chrono>
#include <ctime>

namespace {

constexpr double MillisecondsPerDay = 86400000.0;

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    const sys_days epoch{std::chrono::year{1899} / December / 30};
    // 1899-12-31 gives 1 and 1900-01-01 gives 2.
    const long long days = (date - epoch).count();
    // The LL factors keep the sum in 64 bits. 18:00 gives 64800000 milliseconds, which is 0.75 of
    // a day.
    const long long milliseconds = ((hour * 60LL + minute) * 60LL + second) * 1000LL + millisecond;
    return static_cast<double>(days) + static_cast<double>(milliseconds) / MillisecondsPerDay;
}

TDateTime Now() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    ::localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}
