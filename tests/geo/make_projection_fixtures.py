#!/usr/bin/python3
"""Writes the projected and control-point map images of tests/data/georef/ and GDAL's answers for them.

Run from the repository root:  /usr/bin/python3 tests/geo/make_projection_fixtures.py
Needs Debian's python3-gdal. The tests read only the files written here.

Map images in coordinate systems the point models cannot follow everywhere, written as sparse
tiled GeoTIFFs (their picture is empty, so the files stay small whatever their size):
  polar3413.tif    Arctic polar stereographic (EPSG:3413), 6000 km square around the pole
  polar3031.tif    part of the Antarctic (EPSG:3031), the pole near its top-left corner
  merc3857.tif     web Mercator (EPSG:3857) over Europe
  swiss2056.tif    Swiss LV95 (EPSG:2056) at 50 m a pixel
  laea3035.tif     Lambert azimuthal equal-area (EPSG:3035), 2000 km wide
  utm33.tif        UTM zone 33 north (EPSG:32633), 60 km at 100 m a pixel
  gcp.tif          16 ground control points in UTM zone 33 north and no geotransform
  gcp_bad.tif      the same with one point 30 pixels astray
  gcp_frac.tif     16 control points between whole pixels, as a user places them on a scan

For each, <name>.reference holds what GDAL's transformer (gdal.Transformer to EPSG:4326) says:
  p x y lat lon    100 pixels (corners, edge middles and centre among them) and their places
  g lat lon x y    100 places inside the image and their pixels (fractional)

Pictures for the stretch of wide samples:
  elevation.tif    16-bit heights 100..2900 with a no-data corner (-32768)
  heat.tif         32-bit floats -12.5..40.5
  palette.png      a paletted image of four colours

Pictures of many strips, decoded on worker threads: red is the row modulo 251, green the column
modulo 256, blue the row divided by 251:
  strips.tif       300 x 2000, 16 rows a strip
  strips.png       the same picture
  wide.png         the same pattern 1100 x 700: several reads of rows to a band of tiles
  tallstrips.tif   wide.png's picture in strips of 300 rows, band by band: strips taller than a
                   band of tiles and a read of rows

A tiled picture whose every pixel differs from every other: red is the row modulo 251, green the
column modulo 251, blue 16 times the column divided by 251 plus the row divided by 251:
  tiles.tif        1000 x 700 in tiles of 256, deflated
"""

import os
import random
import struct

from osgeo import gdal, osr

gdal.UseExceptions()
OUT = os.path.join("tests", "data", "georef")

PROJECTED = {
    # name: (EPSG code, upper-left x, upper-left y, pixel size, width, height)
    "polar3413": (3413, -3000000, 3000000, 25000, 240, 240),
    "polar3031": (3031, -500000, 500000, 12500, 200, 160),
    "merc3857": (3857, -1200000, 11000000, 20000, 260, 350),
    "swiss2056": (2056, 2480000, 1300000, 50, 7200, 4400),
    "laea3035": (3035, 3000000, 4000000, 1000, 2000, 1500),
    "utm33": (32633, 400000, 5300000, 100, 600, 450),
}


def srs_wkt(epsg):
    s = osr.SpatialReference()
    s.ImportFromEPSG(epsg)
    return s.ExportToWkt()


def sparse_tiff(path, width, height):
    return gdal.GetDriverByName("GTiff").Create(path, width, height, 1, gdal.GDT_Byte,
                                               ["TILED=YES", "SPARSE_OK=TRUE", "COMPRESS=DEFLATE"])


def reference(path, width, height, seed):
    ds = gdal.Open(path)
    t = gdal.Transformer(ds, None, ["DST_SRS=EPSG:4326"])
    rng = random.Random(seed)
    pixels = [(0, 0), (width, 0), (0, height), (width, height), (width // 2, 0), (width // 2, height),
              (0, height // 2), (width, height // 2), (width // 2, height // 2)]
    while len(pixels) < 100:
        pixels.append((rng.randint(0, width), rng.randint(0, height)))
    lines = []
    for x, y in pixels:
        ok, (lon, lat, _) = t.TransformPoint(0, x, y)
        assert ok
        lines.append(f"p {x} {y} {lat:.12f} {lon:.12f}\n")
    count = 0
    while count < 100:
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        ok, (lon, lat, _) = t.TransformPoint(0, x, y)
        assert ok
        # The pixel GDAL's transformer gives for the place, not the one it came from.
        ok, (bx, by, _) = t.TransformPoint(1, lon, lat)
        assert ok
        lines.append(f"g {lat:.12f} {lon:.12f} {bx:.9f} {by:.9f}\n")
        count += 1
    with open(os.path.splitext(path)[0] + ".reference", "w") as f:
        f.writelines(lines)


def control_points(pixel):
    """Control points at pixel(i, j) on a 4 x 4 grid, 150 m a pixel in UTM 33 north, slightly rotated."""
    gcps = []
    for j in range(4):
        for i in range(4):
            px, py = pixel(i, j)
            gcps.append(gdal.GCP(420000 + 150 * px + 12 * py, 5200000 - 150 * py + 12 * px, 0, px, py))
    return gcps


def gcp_tiff(name, gcps):
    """A 400 x 300 GeoTIFF georeferenced by its control points only."""
    ds = gdal.GetDriverByName("GTiff").Create(os.path.join(OUT, name), 400, 300, 1, gdal.GDT_Byte,
                                              ["COMPRESS=DEFLATE"])
    ds.SetGCPs(gcps, srs_wkt(32633))
    ds = None


def main():
    os.makedirs(OUT, exist_ok=True)
    for seed, (name, (epsg, ulx, uly, size, width, height)) in enumerate(PROJECTED.items()):
        path = os.path.join(OUT, name + ".tif")
        ds = sparse_tiff(path, width, height)
        ds.SetGeoTransform([ulx, size, 0, uly, 0, -size])
        ds.SetProjection(srs_wkt(epsg))
        ds = None
        reference(path, width, height, seed)

    # Control points on a 4 x 4 grid of a 400 x 300 image.
    gcps = control_points(lambda i, j: (i * 400 // 3, j * 300 // 3))
    gcp_tiff("gcp.tif", gcps)
    reference(os.path.join(OUT, "gcp.tif"), 400, 300, 99)
    # The same with one point 30 pixels from where the others put it.
    gcps[5] = gdal.GCP(gcps[5].GCPX + 30 * 150, gcps[5].GCPY, 0, gcps[5].GCPPixel, gcps[5].GCPLine)
    gcp_tiff("gcp_bad.tif", gcps)
    # Control points anywhere inside their pixels: rounding them to whole pixels would cost up to
    # half a pixel at each.
    rng = random.Random(7)
    gcp_tiff("gcp_frac.tif", control_points(lambda i, j: (10 + i * 126 + rng.uniform(0, 1),
                                                          8 + j * 94 + rng.uniform(0, 1))))
    reference(os.path.join(OUT, "gcp_frac.tif"), 400, 300, 98)

    # Heights as a 16-bit ramp with a no-data corner, floats as a ramp.
    ds = gdal.GetDriverByName("GTiff").Create(os.path.join(OUT, "elevation.tif"), 64, 48, 1, gdal.GDT_Int16,
                                              ["COMPRESS=DEFLATE"])
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(-32768)
    rows = []
    for y in range(48):
        rows.append([-32768 if x < 4 and y < 4 else 100 + (x + 63 * y) * 2800 // (63 + 63 * 47) for x in range(64)])
    band.WriteRaster(0, 0, 64, 48, b"".join(struct.pack("<64h", *r) for r in rows), buf_type=gdal.GDT_Int16)
    ds.SetGeoTransform([7.0, 0.01, 0, 47.0, 0, -0.01])
    ds.SetProjection(srs_wkt(4326))
    ds = None
    ds = gdal.GetDriverByName("GTiff").Create(os.path.join(OUT, "heat.tif"), 32, 16, 1, gdal.GDT_Float32)
    values = [-12.5 + 53.0 * (x + 32 * y) / (32 * 16 - 1) for y in range(16) for x in range(32)]
    ds.GetRasterBand(1).WriteRaster(0, 0, 32, 16, struct.pack("<512f", *values), buf_type=gdal.GDT_Float32)
    ds = None

    mem = gdal.GetDriverByName("MEM").Create("", 40, 30, 1, gdal.GDT_Byte)
    ct = gdal.ColorTable()
    for i, rgb in enumerate([(200, 30, 30), (30, 160, 40), (20, 40, 220), (250, 250, 10)]):
        ct.SetColorEntry(i, rgb + (255,))
    band = mem.GetRasterBand(1)
    band.SetRasterColorTable(ct)
    band.SetRasterColorInterpretation(gdal.GCI_PaletteIndex)
    band.WriteRaster(0, 0, 40, 30, bytes((x // 10) for y in range(30) for x in range(40)))
    gdal.GetDriverByName("PNG").CreateCopy(os.path.join(OUT, "palette.png"), mem)

    w, h = 300, 2000
    ds = gdal.GetDriverByName("GTiff").Create(os.path.join(OUT, "strips.tif"), w, h, 3, gdal.GDT_Byte,
                                              ["COMPRESS=DEFLATE", "PREDICTOR=2", "BLOCKYSIZE=16", "INTERLEAVE=PIXEL"])
    # All bands at once: band by band would rewrite each compressed block three times.
    ds.WriteRaster(0, 0, w, h, bytes(v for y in range(h) for x in range(w) for v in (y % 251, x % 256, y // 251)),
                   band_list=[1, 2, 3], buf_pixel_space=3, buf_line_space=3 * w, buf_band_space=1)
    gdal.GetDriverByName("PNG").CreateCopy(os.path.join(OUT, "strips.png"), ds)
    ds = None

    w, h = 1100, 700
    ds = gdal.GetDriverByName("MEM").Create("", w, h, 3, gdal.GDT_Byte)
    ds.WriteRaster(0, 0, w, h, bytes(v for y in range(h) for x in range(w) for v in (y % 251, x % 256, y // 251)),
                   band_list=[1, 2, 3], buf_pixel_space=3, buf_line_space=3 * w, buf_band_space=1)
    gdal.GetDriverByName("PNG").CreateCopy(os.path.join(OUT, "wide.png"), ds)
    gdal.GetDriverByName("GTiff").CreateCopy(os.path.join(OUT, "tallstrips.tif"), ds, options=[
        "COMPRESS=DEFLATE", "BLOCKYSIZE=300", "INTERLEAVE=BAND"])
    ds = None

    w, h = 1000, 700
    ds = gdal.GetDriverByName("GTiff").Create(os.path.join(OUT, "tiles.tif"), w, h, 3, gdal.GDT_Byte,
                                              ["TILED=YES", "COMPRESS=DEFLATE", "PREDICTOR=2", "INTERLEAVE=PIXEL"])
    ds.WriteRaster(0, 0, w, h, bytes(v for y in range(h) for x in range(w)
                                     for v in (y % 251, x % 251, x // 251 * 16 + y // 251)),
                   band_list=[1, 2, 3], buf_pixel_space=3, buf_line_space=3 * w, buf_band_space=1)
    ds = None
    for name in ("palette.png", "strips.png", "wide.png"):
        aux = os.path.join(OUT, name + ".aux.xml")
        if os.path.exists(aux):
            os.remove(aux)


if __name__ == "__main__":
    main()
