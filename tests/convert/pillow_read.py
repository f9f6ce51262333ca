# Reads images with Pillow. For each pair of arguments (image, raw output) it prints "file=",
# then the image's mode, size and JPEG facts as key=value lines, and writes its pixels as raw
# RGBA to the raw output; an image Pillow can't read gets "error=" instead.
import sys

from PIL import Image

args = sys.argv[1:]
for path, raw in zip(args[0::2], args[1::2]):
    print("file=%s" % path)
    try:
        image = Image.open(path)
        image.load()
    except Exception as error:  # reported per file
        print("error=%s" % str(error).replace("\n", " "))
        continue
    print("format=%s" % image.format)
    print("mode=%s" % image.mode)
    print("size=%d %d" % image.size)
    print("progressive=%d" % (1 if image.info.get("progressive") or image.info.get("progression") else 0))
    print("layers=%d" % getattr(image, "layers", 0))
    tables = getattr(image, "quantization", None) or {}
    print("quant0=%d" % (tables[0][0] if 0 in tables else -1))
    with open(raw, "wb") as out:
        out.write(image.convert("RGBA").tobytes())
