#pragma once
// The file-manager entry: per-user files that put "使用 Quarvex 分析" into the
// context menu of every file in the common Linux file managers, each starting
// the program with the chosen file as its first argument. Register writes
// them, remove deletes them; neither reports anything.
#include <QString>
#include <QStringList>

// Where the entries live: the user's data and configuration folders, and the
// system configuration folders that hold Thunar's shipped actions.
struct FileManagerFolders {
    QString dataHome;       // $XDG_DATA_HOME, else ~/.local/share
    QString configHome;     // $XDG_CONFIG_HOME, else ~/.config
    QStringList configDirs; // $XDG_CONFIG_DIRS, else /etc/xdg

    static FileManagerFolders fromEnvironment();
    // The folders of a home folder, as fromEnvironment gives them without XDG variables.
    static FileManagerFolders ofHome(const QString& home);
};

// The files, one per file manager. Thunar keeps all its actions in one file;
// ours is the <action> whose <unique-id> is kThunarActionId.
QString desktopEntryPath(const FileManagerFolders& folders);       // "Open with" everywhere
QString dolphinServiceMenuPath(const FileManagerFolders& folders); // Dolphin (KDE)
QString nautilusScriptPath(const FileManagerFolders& folders);     // Nautilus (GNOME Files)
QString nemoActionPath(const FileManagerFolders& folders);         // Nemo (Cinnamon)
QString thunarActionsPath(const FileManagerFolders& folders);      // Thunar (Xfce)
inline constexpr const char* kThunarActionId = "quarvex-scan";

// Writes every entry for programPath, replacing ours where they exist, so
// registering twice leaves one set. Failures are not reported.
void registerFileManagerEntries(const FileManagerFolders& folders, const QString& programPath);

// Deletes every entry of ours; the user's other Thunar actions keep their bytes.
void removeFileManagerEntries(const FileManagerFolders& folders);

// The running executable's own path, byte for byte.
QString runningProgramPath();
