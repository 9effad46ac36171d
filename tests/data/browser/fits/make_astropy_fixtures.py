#!/usr/bin/env python3
"""Writes grey FITS files as astropy writes them, and how astronomy programs show them.

astropy_u8.fits (BITPIX 8), astropy_u16.fits (BITPIX 16 with BZERO 32768) and astropy_i16.fits
(BITPIX 16, signed, negative samples) carry no ROWORDER keyword. astropy, like the other
astronomy viewers, shows the first FITS row (data[0]) at the bottom of the picture, so the
picture's top row is data[-1]. AstropyExpected.inc gets the samples of the top and the bottom
row as astropy reads them back from each file (BZERO applied). Run from this folder; the .inc
goes to tests/browser/.
"""
import numpy as np
from astropy.io import fits

W, H = 5, 4
rows, cols = np.mgrid[0:H, 0:W]
images = {
    "astropy_u8.fits": (10 * rows + cols + 1).astype(np.uint8),
    "astropy_u16.fits": (40000 + 1000 * rows + 7 * cols).astype(np.uint16),
    "astropy_i16.fits": (-1500 + 1000 * rows + cols).astype(np.int16),
}
lines = ["// Written by tests/data/browser/fits/make_astropy_fixtures.py: the top and bottom row of",
         "// each file as astropy shows it (first FITS row at the bottom), samples as astropy reads",
         "// them.", "struct AstropyGrey {", "    const char* file;", "    int bitpix;",
         "    int top[%d];" % W, "    int bottom[%d];" % W, "};",
         "const AstropyGrey AstropyGreyFiles[] = {"]
for name, data in images.items():
    fits.PrimaryHDU(data).writeto(name, overwrite=True)
    with fits.open(name) as f:
        back = f[0].data
        bitpix = f[0].header["BITPIX"]
        assert "ROWORDER" not in f[0].header
    top = ", ".join(str(int(v)) for v in back[-1])
    bottom = ", ".join(str(int(v)) for v in back[0])
    lines.append('    {"%s", %d, {%s}, {%s}},' % (name, bitpix, top, bottom))
lines.append("};")
with open("../../../browser/AstropyExpected.inc", "w") as out:
    out.write("\n".join(lines) + "\n")
