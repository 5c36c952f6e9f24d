/*
 * Reads back every symbol zbar finds in a QImage: the image is reduced to 8-bit gray, packed into
 * a byte buffer, scanned with all symbologies enabled, and each symbol's data returned as UTF-8
 * text; an image with no readable symbol gives an empty list.
 */
#pragma once
// Reads every barcode and QR Code in an image with the zbar decoder.
#include <QImage>
#include <QStringList>

#include <zbar.h>

#include <vector>

using namespace zbar;

inline QStringList DecodeBarcodes(const QImage& source)
{
    const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
    const int width = gray.width();
    const int height = gray.height();
    std::vector<unsigned char> raw(size_t(width) * size_t(height));
    // Copied row by row because Qt pads each scan line to a 32-bit boundary, while the Y800 buffer
    // zbar reads holds exactly width bytes per row.
    for (int y = 0; y < height; ++y)
        std::copy_n(gray.constScanLine(y), width, raw.begin() + std::ptrdiff_t(y) * width);
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(width), unsigned(height));
    zbar_image_set_data(image, raw.data(), raw.size(), nullptr);
    zbar_scan_image(scanner, image);
    QStringList texts;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
        texts << QString::fromUtf8(zbar_symbol_get_data(s));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return texts;
}
