#pragma once

// Copies of server records kept as small JSON files, so that a screen can show
// the last figures it received when the server cannot be reached, plus the
// append-only log of the dashboard's offline fallbacks.
//
// Layout, under the product folder (by default the generic data folder and the
// application's name, i.e. ~/.local/share/Vermix for an application named "Vermix"):
//   cache/<key with ":" replaced by "_">.json   one file per key
//   dashboard-offline.log                       appended, never rewritten
// Folders are made 0700 and files 0600: they hold business figures.
//
// The calls are synchronous and run on the main thread. The files are a few
// kilobytes, so the work is short; a single thread already runs the calls one
// at a time, and QSaveFile makes each write replace the old file whole, so a
// reader sees either the old content or the new one. Every failure is silent:
// a missing, unreadable or damaged file reads as absent; a failed write leaves
// the previous file as it was.

#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "Services/ByteView.hpp"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace vermix {

class LocalCacheService : public QObject {
    Q_OBJECT

public:
    // The default product folder: the user's per-application data folder.
    static QString defaultProductFolder();

    // Makes sure the product and cache folders exist (errors ignored). The
    // folder is created only here: if it is deleted later, writes fail silently.
    explicit LocalCacheService(QString productFolder = defaultProductFolder(), QObject* parent = nullptr);

    const QString& directory() const { return m_directory; }
    QString offlineLogPath() const;

    // The file that holds a key: every ":" becomes "_", then ".json".
    QString filePath(const QString& key) const;

    // The value stored under key, read with the record names as they stand and
    // the strict reader; nothing when the file is missing, unreadable or does
    // not read as T.
    template <class T>
    std::optional<T> get(const QString& key) const
    {
        const std::optional<QByteArray> bytes = readFile(key);
        if (!bytes)
            return std::nullopt;
        try {
            return wire::readRecord<T>(byteView(*bytes), wire::KeyMode::Plain);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Writes value under key, replacing the previous file whole. A value that
    // cannot be written (a non-finite number) leaves the old file in place.
    template <class T>
    void set(const QString& key, const T& value)
    {
        std::string text;
        try {
            text = wire::writeRecord(value, wire::KeyMode::Plain);
        } catch (const std::exception&) {
            return;
        }
        writeFile(key, QByteArray::fromStdString(text));
    }

    // Removes every cached value (the offline log stays).
    void clear();

    // Appends one line (already ending in a line feed) to the offline log,
    // creating the product folder and the file when missing. Earlier lines are
    // never touched; a failure drops the line silently.
    void appendOfflineLog(const QByteArray& line);

private:
    std::optional<QByteArray> readFile(const QString& key) const;
    void writeFile(const QString& key, const QByteArray& bytes);

    QString m_productFolder;
    QString m_directory;
};

} // namespace vermix
