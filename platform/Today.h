#pragma once
// Dates are counts of days from 30 December 1899 (day 0).
#include <QDate>

int dayNumber(const QDate& date);
QDate dateFromDayNumber(int day);

// Today's date as a day number; tests can fix it.
int today();
void setToday(int day); // 0 restores the real date
