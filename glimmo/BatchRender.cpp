/*
 * Turns caption lines into output paths and saves one rendered button picture per distinct path.
 * BuildBatchFileNames puts the cleaned base name before each cleaned caption, numbers clashing
 * names and gives repeated captions the same path. RunBatch walks captions and paths in step,
 * drawing each caption on a copy of the preview and saving it in the format named by the path's
 * extension. It skips paths already written and asks a progress callback after every line whether
 * to go on. Smaller helpers map a format index to its extension, choose a start folder and probe
 * whether a folder takes new files.
 */
#include "glimmo/BatchRender.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include "image/PGFormats.h"
#include "platform/Streams.h"
#include "platform/StringList.h"

namespace {

std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A name for a message: long ones are cut.
QString Shown(const QString& name) { return name.size() > 60 ? name.left(57) + QStringLiteral("...") : name; }

}  // namespace

// Indices 0 to 3 follow the order of the wizard's format buttons; any other index, such as -1 when
// no button is checked, gives an empty extension.
QString BatchExtension(int formatIndex) {
    static const char* const extensions[] = {".bmp", ".jpg", ".png", ".tif"};
    return formatIndex >= 0 && formatIndex < 4 ? QString::fromLatin1(extensions[formatIndex]) : QString();
}

QStringList BatchCaptionLines(const QString& text) {
    TStringList lines;
    lines.SetText(text.toStdString());
    QStringList result;
    for (const std::string& line : lines.Lines()) result << QString::fromStdString(line);
    return result;
}

// Drops '/' and control characters, so a caption cannot add a folder to the path: "a/b\n" gives
// "ab".
QString CleanFileNamePart(const QString& part) {
    QString clean;
    clean.reserve(part.size());
    for (QChar c : part)
        if (c != QLatin1Char('/') && c.category() != QChar::Other_Control) clean += c;
    return clean;
}

// Example: base "x", captions "a/b", "ab", "a/b" and ".png" give "x ab.png"-style names "xab.png",
// "xab (2).png" and "xab.png" again. The first unusable line stops the build, setting BadLine and
// Error and keeping only the earlier paths.
TBatchNames BuildBatchFileNames(const QString& folder, const QString& baseName, const QStringList& captions,
                                const QString& extension) {
    TBatchNames names;
    const QDir dir(folder);
    const QString base = CleanFileNamePart(baseName);
    QHash<QString, QString> pathOfCaption;  // identical captions share a file
    QSet<QString> used;
    for (int i = 0; i < captions.size(); ++i) {
        const QString& caption = captions[i];
        if (const auto known = pathOfCaption.constFind(caption); known != pathOfCaption.cend()) {
            names.Paths << *known;
            continue;
        }
        const QString stem = base + CleanFileNamePart(caption);
        QString name = stem + extension;
        // The numbering starts at 2, so the first file of a stem keeps its plain name.
        for (int n = 2; used.contains(name); ++n) name = stem + QStringLiteral(" (%1)").arg(n) + extension;
        // Only with an empty extension can the name be "." or "..", which would name the folder
        // itself or its parent.
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            names.BadLine = i;
            names.Error = QStringLiteral("Line %1 gives no usable file name.").arg(i + 1);
            return names;
        }
        // The limit counts bytes in the local file name encoding, so multibyte characters count
        // several times.
        if (QFile::encodeName(name).size() > MaxFileNameBytes) {
            names.BadLine = i;
            names.Error = QStringLiteral("Line %1 gives the file name \"%2\", longer than %3 bytes.")
                              .arg(i + 1)
                              .arg(Shown(name))
                              .arg(MaxFileNameBytes);
            return names;
        }
        used.insert(name);
        const QString path = dir.filePath(name);
        pathOfCaption.insert(caption, path);
        names.Paths << path;
    }
    return names;
}

// Takes the first candidate that is non-empty, absolute and an existing folder: the last folder,
// then the pictures folder, then the home folder without checks.
QString BatchStartFolder(const QString& last) {
    const auto exists = [](const QString& folder) {
        return !folder.isEmpty() && QDir::isAbsolutePath(folder) && FolderExists(NativePath(folder));
    };
    if (exists(last)) return last;
    // The XDG user folder (user-dirs.dirs), or ~/Pictures without one.
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (exists(pictures)) return pictures;
    return QDir::homePath();
}

bool FolderWritable(const QString& folder) {
    try {
        // The stream's temporary file is removed when it is not committed.
        TSafeFileStream probe(NativePath(QDir(folder).filePath(QStringLiteral("batch"))));
        return true;
    } catch (const EFileRefused& e) {
        // Whatever is named "batch" there, it says nothing of the folder.
        return e.Why() != TRefusal::FolderReadOnly && e.Why() != TRefusal::NameTooLong;
    } catch (const std::exception&) {
        // Any other failure counts as a folder that cannot take files.
        return false;
    }
}

// The picture is encoded in memory first, so if encoding throws, nothing is written to the path.
void SaveBatchPicture(TPixelGraphic& picture, const QString& path) {
    TMemoryStream data;
    SaveToStreamExtWithJpegQuality(picture, data, ExtensionOf(NativePath(path)), BatchJpegQuality);
    data.SaveToFile(NativePath(path));
}

TBatchResult RunBatch(TButtonRenderer& renderer, const TButtonDesign& design, const TPixelGraphic& preview,
                      const QStringList& captions, const QStringList& paths, const TBatchProgress& progress) {
    TBatchResult result;
    QSet<QString> written;
    // Only as many lines as both lists hold are done.
    const int count = std::min(captions.size(), paths.size());
    for (int i = 0; i < count; ++i) {
        if (!written.contains(paths[i])) {
            try {
                TPixelGraphic picture;
                // Each caption is drawn on a fresh copy of the preview, so no earlier caption
                // shows through.
                picture.Assign(&preview);
                renderer.RenderButton(design, picture, captions[i].toStdString());
                SaveBatchPicture(picture, paths[i]);
            } catch (const std::exception& e) {
                result.Error =
                    QStringLiteral("Could not write \"%1\":\n%2").arg(paths[i], QString::fromStdString(e.what()));
                return result;
            }
            written.insert(paths[i]);
            ++result.Written;
        }
        if (progress && !progress(i)) {
            // Stopping after the last line is not a cancel: with 5 lines and false at i = 4,
            // Cancelled stays false.
            result.Cancelled = i < count - 1;
            return result;
        }
    }
    return result;
}
