/*
 * Converts QDate to and from day numbers from 30 December 1899; today() gives a nonzero fixed day
 * if set, else the clock's.
 */
#include "platform/Today.h"

namespace {
const QDate kEpoch(1899, 12, 30);
int& fixedToday() {
    static int d = 0;
    return d;
}
} // namespace

int dayNumber(const QDate& date) {
    return static_cast<int>(kEpoch.daysTo(date));
}
QDate dateFromDayNumber(int day) {
    return kEpoch.addDays(day);
}

int today() {
    return fixedToday() ? fixedToday() : dayNumber(QDate::currentDate());
}
void setToday(int day) {
    fixedToday() = day;
}
