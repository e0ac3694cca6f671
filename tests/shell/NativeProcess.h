#pragma once
// Runs a program with arguments given as bytes, as a file manager's spawn
// does, so names that are not UTF-8 reach it unchanged.
#include <QByteArray>
#include <QList>
#include <QPair>

using EnvironmentChanges = QList<QPair<QByteArray, QByteArray>>;

// Waits for the program; its exit code, or -1 when it could not run or had
// to be stopped after limitMs.
int runNative(const QList<QByteArray>& argv, const QByteArray& workDir = {},
              const EnvironmentChanges& env = {}, int limitMs = 30000);

// Starts the program without waiting; its process id, or -1.
int startNative(const QList<QByteArray>& argv, const QByteArray& workDir = {},
                const EnvironmentChanges& env = {});
// Waits for a started program; its exit code, or -1 (stopped after limitMs).
int waitNative(int pid, int limitMs = 30000);
// Ends a started program that still runs.
void stopNative(int pid);

// Removes a folder with everything in it, names that are not UTF-8 included
// (which QDir cannot name).
void removeTree(const QByteArray& folder);
