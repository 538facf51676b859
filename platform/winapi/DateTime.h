#pragma once

// A date and time as the class library counts it: days since 1899-12-30
// 00:00, the time of day as the fraction of 24 hours.
using TDateTime = double;

// The local date and time now, to the millisecond.
TDateTime Now();

// The day count of a local calendar date and time of day (dates from
// 1899-12-30 on).
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
