#!/usr/bin/env bash
# Regenerates the seed corpus of the image fuzzer from Debian's reference tools: one small
# picture per format, depth and compression the decoders handle. Run from anywhere; writes
# into fuzz/image/corpus (existing seeds of the same names are replaced).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
IM=/usr/bin/convert
cd "$tmp"
# Small sources: colour, grey, alpha, few colours.
$IM -size 9x7 gradient:red-blue -depth 8 rgb.ppm
$IM -size 9x7 gradient:white-black -depth 8 grey.pgm
$IM -size 9x7 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel -depth 8 rgba.pam
$IM -size 9x7 pattern:checkerboard -colors 6 -depth 8 pal.ppm
n=0
put() { cp "$1" "$out/$2"; n=$((n + 1)); }
# BMP
$IM rgb.ppm bmp3:a && put a bmp_24
$IM rgba.pam bmp:a && put a bmp_32_alpha
$IM pal.ppm -type palette bmp3:a && put a bmp_8
$IM pal.ppm -type palette -compress rle bmp3:a && put a bmp_rle8
$IM pal.ppm -colors 4 -type palette -compress rle bmp3:a && put a bmp_rle4
$IM rgb.ppm -monochrome bmp3:a && put a bmp_1
$IM rgb.ppm -define bmp:subtype=RGB565 bmp:a && put a bmp_565
ppmtobmp -os2 pal.ppm > a 2>/dev/null && put a bmp_os2
# PNG
pnmtopng rgb.ppm > a && put a png_rgb
pnmtopng -interlace rgb.ppm > a && put a png_interlaced
$IM grey.pgm -depth 2 png:a && put a png_grey2
$IM rgb.ppm -depth 16 png:a && put a png_rgb16
$IM rgba.pam png:a && put a png_rgba
$IM pal.ppm png8:a && put a png_palette
$IM rgba.pam -colorspace gray -define png:color-type=4 png:a && put a png_grey_alpha
# JPEG
cjpeg rgb.ppm > a && put a jpeg_baseline
cjpeg -progressive rgb.ppm > a && put a jpeg_progressive
cjpeg -grayscale rgb.ppm > a && put a jpeg_grey
cjpeg -arithmetic -restart 1 rgb.ppm > a && put a jpeg_arith_restart
$IM rgb.ppm -colorspace cmyk jpg:a && put a jpeg_cmyk
# GIF
$IM pal.ppm gif:a && put a gif
$IM pal.ppm -interlace GIF gif:a && put a gif_interlaced
$IM rgba.pam -colors 8 gif:a && put a gif_transparent
# TIFF
ppm2tiff rgb.ppm a && put a tiff_rgb
tiffcp -c lzw a b && put b tiff_lzw
tiffcp -c packbits a b && put b tiff_packbits
tiffcp -c jpeg a b && put b tiff_jpeg
tiffcp -t -w 16 -l 16 a b && put b tiff_tiled
pnmtotiff grey.pgm > a 2>/dev/null && put a tiff_grey
$IM pal.ppm -type palette tiff:a && put a tiff_palette
$IM grey.pgm -monochrome -compress group4 tiff:a && put a tiff_g4
$IM rgba.pam tiff:a && put a tiff_rgba
$IM grey.pgm -depth 16 tiff:a && put a tiff_grey16
# TGA
pamtotga rgb.ppm > a 2>/dev/null && put a tga_rle
pamtotga -norle rgb.ppm > a 2>/dev/null && put a tga_raw
pamtotga -cmap pal.ppm > a 2>/dev/null && put a tga_cmap
pamtotga -mono grey.pgm > a 2>/dev/null && put a tga_mono
$IM rgba.pam tga:a && put a tga_32
# PCX
ppmtopcx rgb.ppm > a 2>/dev/null && put a pcx_24
ppmtopcx -8bit pal.ppm > a 2>/dev/null && put a pcx_8
ppmtopcx -planes 4 pal.ppm > a 2>/dev/null && put a pcx_planes4
ppmtopcx -packed pal.ppm > a 2>/dev/null && put a pcx_packed
# PPM and PGM
cp rgb.ppm a && put a ppm_p6
pnmtoplainpnm rgb.ppm > a && put a ppm_p3
cp grey.pgm a && put a pgm_p5
pnmtoplainpnm grey.pgm > a && put a pgm_p2
pamdepth 65535 grey.pgm > a && put a pgm_16
# SGI
pnmtosgi rgb.ppm > a && put a sgi_rle
pnmtosgi -verbatim grey.pgm > a && put a sgi_verbatim
$IM rgba.pam sgi:a && put a sgi_rgba
# PSD
$IM rgb.ppm psd:a && put a psd_rgb
$IM rgba.pam -colorspace gray psd:a && put a psd_grey_alpha
$IM rgba.pam psd:a && put a psd_rgba
$IM pal.ppm -type palette psd:a && put a psd_palette
$IM grey.pgm -compress none psd:a && put a psd_grey_raw
# PICT
ppmtopict pal.ppm > a 2>/dev/null && put a pict_netpbm
$IM rgb.ppm pict:a && put a pict_rgb
$IM rgba.pam pict:a && put a pict_rgba
# IFF-85
ppmtoilbm rgb.ppm > a 2>/dev/null && put a iff_deep
ppmtoilbm pal.ppm > a 2>/dev/null && put a iff_palette
ppmtoilbm -nocompress pal.ppm > a 2>/dev/null && put a iff_palette_raw
ppmtoilbm -ham6 rgb.ppm > a 2>/dev/null && put a iff_ham6
ppmtoilbm -ham8 rgb.ppm > a 2>/dev/null && put a iff_ham8
# Transparency and orientation as ordinary files carry them
pnmtopng -force -transparent =rgb:ff/00/00 rgb.ppm > a 2>/dev/null && put a png_rgb_trns
pnmtopng -transparent =rgb:ff/ff/ff grey.pgm > a 2>/dev/null && put a png_grey_trns
$IM pal.ppm -transparent white png8:a && put a png_palette_trns
$IM rgba.pam -define tiff:alpha=associated tiff:a && put a tiff_associated
$IM rgba.pam -depth 16 tiff:a && put a tiff_rgba16
$IM rgba.pam -colorspace gray -depth 8 tiff:a && put a tiff_grey_alpha
pamflip -tb grey.pgm | pnmtotiff > a 2>/dev/null && tiffset -s 274 4 a && put a tiff_orientation4
# 32-bit BMP (no masks) and TGA (no attribute bits) whose fourth bytes are 0, written byte
# by byte, and a GIF image larger than its logical screen.
python3 - <<'PY'
import struct
w, h = 3, 2
px = bytes([10, 20, 30, 0] * (w * h))
open('bmp32', 'wb').write(b'BM' + struct.pack('<IHHI', 54 + len(px), 0, 0, 54) +
                          struct.pack('<IiiHHIIiiII', 40, w, h, 1, 32, 0, len(px), 2835, 2835, 0, 0) + px)
open('tga32', 'wb').write(struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, w, h, 32, 0x20) + px)
PY
put bmp32 bmp_32_zero_fourth
put tga32 tga_32_no_attribute
printf 'screen width 3\nscreen height 2\nscreen colors 4\nscreen background 0\nscreen map\n\trgb 000 000 000 is 0\n\trgb 255 000 000 is 1\n\trgb 000 255 000 is 2\n\trgb 000 000 255 is 3\nend\nimage # 1\nimage left 1\nimage top 0\nimage bits 4 by 3\n0120\n1201\n2012\n' > gif.txt
gifbuild gif.txt > a && put a gif_beyond_screen
echo "wrote $n seeds to $out"
