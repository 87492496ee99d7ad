#include "platform/Settings.h"

#include <sys/stat.h>

#include <QSettings>
#include <QStandardPaths>
#include <memory>
#include <mutex>

#include "platform/Exception.h"

namespace {

std::mutex gFolderLock;
std::string gFolder;

EWriteError CannotWrite(const std::string& path) { return EWriteError("Cannot write the settings file " + path); }

// QSettings opens its file, and to write the lock file beside it, blocking
// and without asking what they are: a FIFO there would stall the program,
// and a device or folder holds no settings. So only a regular file, or none
// yet, is handed to it. A file swapped for a FIFO between this look and Qt's
// open can still stall, but only whoever may write the user's configuration
// folder can do that.
bool MayOpen(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// The settings file; nullptr when it cannot be read. On Linux the native
// format is the INI syntax (IniFormat would give no other file, only another
// default name).
std::unique_ptr<QSettings> Open(bool writing) {
    const std::string path = SettingsFileName();
    if (!MayOpen(path) || (writing && !MayOpen(path + ".lock"))) {
        if (writing) throw CannotWrite(path);
        return nullptr;
    }
    return std::make_unique<QSettings>(QString::fromStdString(path), QSettings::NativeFormat);
}

// "%" starts an escape; "/" and "\" would split the name into groups.
QString EncodeName(const std::string& name) {
    QString out;
    for (QChar c : QString::fromStdString(name)) {
        if (c == '%') out += "%25";
        else if (c == '/') out += "%2F";
        else if (c == '\\') out += "%5C";
        else out += c;
    }
    return out;
}

std::string DecodeName(const QString& key) {
    QString out;
    for (int i = 0; i < key.size(); ++i) {
        if (key[i] == '%' && i + 2 < key.size()) {
            const QString hex = key.mid(i + 1, 2).toUpper();
            if (hex == "25" || hex == "2F" || hex == "5C") {
                out += QChar(hex.toUShort(nullptr, 16));
                i += 2;
                continue;
            }
        }
        out += key[i];
    }
    return out.toStdString();
}

// The stored key whose decoded name equals `name` without regard to case.
QString FindKey(QSettings& s, const std::string& name) {
    const QString wanted = QString::fromStdString(name);
    for (const QString& key : s.childKeys())
        if (QString::fromStdString(DecodeName(key)).compare(wanted, Qt::CaseInsensitive) == 0) return key;
    return QString();
}

void Commit(QSettings& s) {
    s.sync();
    if (s.status() != QSettings::NoError) throw CannotWrite(s.fileName().toStdString());
}

}  // namespace

std::string SettingsReadString(const std::string& section, const std::string& name, const std::string& defaultValue) {
    const auto s = Open(false);
    if (!s) return defaultValue;
    s->beginGroup(QString::fromStdString(section));
    const QString key = FindKey(*s, name);
    if (key.isEmpty()) return defaultValue;
    return s->value(key).toString().toStdString();
}

void SettingsWriteString(const std::string& section, const std::string& name, const std::string& value) {
    const auto s = Open(true);
    s->beginGroup(QString::fromStdString(section));
    const QString old = FindKey(*s, name);
    if (!old.isEmpty()) s->remove(old);
    s->setValue(EncodeName(name), QString::fromStdString(value));
    s->endGroup();
    Commit(*s);
}

std::vector<std::string> SettingsValueNames(const std::string& section) {
    std::vector<std::string> names;
    const auto s = Open(false);
    if (!s) return names;
    s->beginGroup(QString::fromStdString(section));
    for (const QString& key : s->childKeys()) names.push_back(DecodeName(key));
    return names;
}

void SettingsDeleteValue(const std::string& section, const std::string& name) {
    const auto s = Open(true);
    s->beginGroup(QString::fromStdString(section));
    const QString key = FindKey(*s, name);
    if (key.isEmpty()) return;
    s->remove(key);
    s->endGroup();
    Commit(*s);
}

void SetSettingsFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gFolderLock);
    gFolder = folder;
}

std::string SettingsFileName() {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(gFolderLock);
        folder = gFolder;
    }
    if (folder.empty()) folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    return folder + "/Glimworks.conf";
}
