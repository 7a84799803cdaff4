#include "pondra/resource_bundle.h"

#include "bundle_structure.h"

#include <algorithm>
#include <atomic>

#include <QFile>
#include <QResource>

namespace pondra {

CResourceBundle::~CResourceBundle() {
    if (IsLoaded())
        QResource::unregisterResource(Bytes(), root_);
}

const uchar* CResourceBundle::Bytes() const {
    return reinterpret_cast<const uchar*>(bytes_.constData());
}

bool CResourceBundle::Load(const QString& file) {
    if (IsLoaded())
        return false;
    // Each bundle gets its own root, so two can be loaded side by side (the comparison test does).
    static std::atomic<int> next{0};
    QString root = QStringLiteral("/pondra-bundle-%1").arg(next++);
    problem_.clear();
    // Read once and registered from memory: what was checked is exactly what Qt reads.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // read() reserves what it is asked for: ask for the file's size (one byte more tells a bundle over
    // the limit), not for the limit, which would cost 64 MiB per load.
    const qint64 wanted = std::min<qint64>(in.size(), kMaxBundleBytes) + 1;
    QByteArray bytes = in.read(wanted);
    if (QString problem = BundleStructureProblem(bytes); !problem.isEmpty()) {
        problem_ = QStringLiteral("%1 is damaged: %2.").arg(file, problem);
        return false;
    }
    bytes_ = std::move(bytes);
    if (!QResource::registerResource(Bytes(), root)) {
        problem_ = QStringLiteral("%1 is damaged: Qt refused it.").arg(file);
        bytes_.clear();
        return false;
    }
    file_ = file;
    root_ = root;
    strings_ = ParseStringTable(Data(QStringLiteral("strings.txt")));
    return true;
}

QString CResourceBundle::String(int id) const {
    return strings_.value(id);
}

QString CResourceBundle::Path(const QString& relative) const {
    if (!IsLoaded())
        return {};
    QString path = QStringLiteral(":") + root_ + QStringLiteral("/") + relative;
    return QFile::exists(path) ? path : QString();
}

QByteArray CResourceBundle::Data(const QString& relative) const {
    QString path = Path(relative);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QHash<int, QString> CResourceBundle::ParseStringTable(const QByteArray& text) {
    QHash<int, QString> table;
    for (const QByteArray& rawLine : text.split('\n')) {
        QByteArray line = rawLine;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        int tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        int id = line.left(tab).trimmed().toInt(&ok);
        if (!ok)
            continue;
        QByteArray value;
        QByteArray raw = line.mid(tab + 1);
        for (qsizetype i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (c == '\\' && i + 1 < raw.size()) {
                char e = raw[++i];
                value += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            } else {
                value += c;
            }
        }
        table.insert(id, QString::fromUtf8(value));
    }
    return table;
}

CResourceBundle& Resources() {
    static CResourceBundle bundle;
    return bundle;
}

std::string LoadString(int id) {
    return Resources().String(id).toStdString();
}

} // namespace pondra
