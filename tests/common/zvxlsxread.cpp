#include "zvxlsxread.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

namespace
{
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint16 le16(const QByteArray& data, qint64 at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(data.constData() + at));
}

quint32 le32(const QByteArray& data, qint64 at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(data.constData() + at));
}

QByteArray inflateRaw(const QByteArray& compressed, quint32 size)
{
    QByteArray out(int(size), Qt::Uninitialized);
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return QByteArray();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return status == Z_STREAM_END && stream.total_out == size ? out : QByteArray();
}
} // namespace

QMap<QString, QByteArray> ZVTest::readZip(const QString& path)
{
    QMap<QString, QByteArray> members;
    const QByteArray zip = readFile(path);
    const int end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return members;
    const int count = le16(zip, end + 10);
    qint64 at = le32(zip, end + 16);
    for (int i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || le32(zip, at) != 0x02014b50)
            return {};
        const quint16 method = le16(zip, at + 10);
        const quint32 packed = le32(zip, at + 20);
        const quint32 size = le32(zip, at + 24);
        const quint16 nameLength = le16(zip, at + 28);
        const qint64 local = le32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(int(at + 46), nameLength));
        at += 46 + nameLength + le16(zip, at + 30) + le16(zip, at + 32);
        if (local + 30 > zip.size() || le32(zip, local) != 0x04034b50)
            return {};
        const qint64 data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        if (data + packed > zip.size())
            return {};
        const QByteArray bytes = zip.mid(int(data), int(packed));
        members.insert(name, method == 0 ? bytes : method == 8 ? inflateRaw(bytes, size) : QByteArray());
    }
    return members;
}

QMap<QString, QString> ZVTest::readSheet(const QString& path, int* sheets)
{
    const QMap<QString, QByteArray> zip = readZip(path);
    QStringList shared;
    QXmlStreamReader strings(zip.value(QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        strings.readNext();
        if (strings.isStartElement() && strings.name() == QLatin1String("si"))
            shared.append(QString());
        else if (strings.isStartElement() && strings.name() == QLatin1String("t") && !shared.isEmpty())
            shared.last() += strings.readElementText();
    }

    *sheets = 0;
    QXmlStreamReader workbook(zip.value(QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd()) {
        if (workbook.readNext() == QXmlStreamReader::StartElement && workbook.name() == QLatin1String("sheet"))
            ++*sheets;
    }

    QMap<QString, QString> cells;
    QXmlStreamReader sheet(zip.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QString cell;
    QString type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QLatin1String("c")) {
            cell = sheet.attributes().value(QLatin1String("r")).toString();
            type = sheet.attributes().value(QLatin1String("t")).toString();
        } else if (sheet.name() == QLatin1String("v")) {
            const QString value = sheet.readElementText();
            cells.insert(cell, type == QLatin1String("s") ? shared.value(value.toInt()) : value);
        } else if (sheet.name() == QLatin1String("is")) {
            QString text;
            while (!(sheet.isEndElement() && sheet.name() == QLatin1String("is")) && !sheet.atEnd()) {
                sheet.readNext();
                if (sheet.isStartElement() && sheet.name() == QLatin1String("t"))
                    text += sheet.readElementText();
            }
            cells.insert(cell, text);
        }
    }
    return cells;
}
