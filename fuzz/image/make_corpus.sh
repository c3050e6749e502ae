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
echo "wrote $n seeds to $out"
