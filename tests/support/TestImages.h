#pragma once
// A small real PNG image, drawn by Qt, for the widget tests.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

inline QByteArray pngBytes() {
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
