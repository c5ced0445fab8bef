#!/usr/bin/env bash
# Renders the dialog programs' PNG icons from their SVG drawings; the PNGs are committed and the
# build does not render. Run it after changing a drawing and commit the SVG with its PNGs.
#
#   programs/<name>/icons/<name>.svg         -> programs/<name>/icons/<size>/<name>.png
#                                               for <size> 16 24 32 48 64 128 256
#   programs/<name>/icons/<name>-about.svg -> <name>-about.png (1x), <name>-about@2x.png
#                                               for marlquin and tessmoor
#
# Needs rsvg-convert (apt-get install --no-install-recommends librsvg2-bin), a developer's tool
# only, and the font of the About picture's name (fonts-dejavu-core) for the same pixels.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v rsvg-convert >/dev/null; then
  echo "needs rsvg-convert: apt-get install --no-install-recommends librsvg2-bin" >&2
  exit 1
fi
if ! fc-list 2>/dev/null | grep -q 'DejaVuSans-Bold'; then
  echo "warning: DejaVu Sans Bold is missing (fonts-dejavu-core): the About picture's name" \
       "falls back to another font" >&2
fi

for name in marlquin tessmoor drovelin; do
  icons=programs/$name/icons
  for size in 16 24 32 48 64 128 256; do
    mkdir -p "$icons/$size"
    rsvg-convert --width "$size" --height "$size" --output "$icons/$size/$name.png" \
                 "$icons/$name.svg"
  done
done

for name in marlquin tessmoor; do
  about=programs/$name/icons/$name-about
  rsvg-convert --zoom 1 --output "$about.png" "$about.svg"
  rsvg-convert --zoom 2 --output "$about@2x.png" "$about.svg"
done
echo "rendered the icons of marlquin, tessmoor and drovelin and the About pictures"
