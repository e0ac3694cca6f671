#pragma once
// The analysis job: its worker hands the body to the UI thread and waits until
// it has run there; the object deletes itself when the worker ends.
#include <QString>
#include <QThread>
#include <cstdint>

class TAnalyzeThd : public QThread {
    Q_OBJECT
public:
    // Stores the short path and starts at once.
    explicit TAnalyzeThd(const QString& shortPath);

    // The job body, on the UI thread.
    void RunAnalysis();

    // Jobs created and whose body has not finished yet (UI thread only).
    static int activeCount();

protected:
    void run() override;

private:
    QString shortPath_;
};

// The likelihood cell: the share in percent with one decimal, a half going up,
// padded with leading blanks to six characters ("  6.3%").
QString shareText(long double share);

// A candidate's share in percent of the points of all shown candidates. When
// those add up to nothing, every shown candidate gets an equal share.
long double candidateShare(int points, std::int64_t shownSum, int shown);
