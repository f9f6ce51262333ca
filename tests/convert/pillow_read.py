# Reads an image with Pillow: prints its mode, size and JPEG facts as key=value lines and
# writes its pixels as raw RGBA to the second argument.
import sys

from PIL import Image

image = Image.open(sys.argv[1])
image.load()
print("format=%s" % image.format)
print("mode=%s" % image.mode)
print("size=%d %d" % image.size)
print("progressive=%d" % (1 if image.info.get("progressive") or image.info.get("progression") else 0))
print("layers=%d" % getattr(image, "layers", 0))
tables = getattr(image, "quantization", None) or {}
print("quant0=%d" % (tables[0][0] if 0 in tables else -1))
with open(sys.argv[2], "wb") as out:
    out.write(image.convert("RGBA").tobytes())
