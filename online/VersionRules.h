#pragma once
// The rules of the version check that need no network: the running build's
// stamp and how a published stamp compares with it, the daily rule, the
// question, and which addresses may be opened.
#include <QString>

// The stamp of the running build.
inline constexpr char16_t kRunningStamp[] = u"2009070701";

// True when a sorts after b as sequences of UTF-16 code units, each compared
// as an unsigned number; a text that is the beginning of the other sorts first.
bool stampSortsAfter(const QString& a, const QString& b);

// The daily rule at the first show: a check is due when the setting is on
// and today is not the day of the last automatic check.
bool dailyCheckDue(bool verChk, int today, int lastCheckDate);

// The question's text for a published version text.
QString upgradeQuestion(const QString& ver);

// Only web addresses are opened: an absolute http or https URL with a host,
// the scheme compared without regard to case.
bool isWebAddress(const QString& address);
