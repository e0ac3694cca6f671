#pragma once
// The rules of one analysis's outcome, with Qt Core only: which candidates are
// shown, their row cells, and the lines the log panel receives.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The likelihood cell: the share in percent with one decimal, a half going up,
// padded with leading blanks to six characters ("  6.3%").
QString shareText(long double share);

// Answers of the identification library about the last analysis, asked in
// the order the rules need them (candidates are numbered from 1).
struct CandidateSource {
    std::function<int()> count;
    std::function<int(int)> points;
    std::function<QString(int)> ext;
    std::function<QString(int)> type;
};

struct AnalysisOutcome {
    QStringList lines;       // for the log panel, in order
    QList<QStringList> rows; // share, extension, type, points
    QString noMatchBox;      // the box's text when nothing matched, else empty
    bool finished = false;   // false: the outcome ends early (OutMax unusable)
};

// The candidates part of an analysis. outMax is read only when candidates
// exist and at that moment, as the live setting's text.
AnalysisOutcome rankCandidates(const CandidateSource& source,
                               const std::function<QString()>& outMax);

// The log line of one row: "  6.3% (.ext) type [points]".
QString resultLogLine(const QStringList& cells);
