// Reading the page's screenshots: how much of a rectangle is black, and where two screenshots differ. The PNGs
// are decoded in the browser (no image library needed here). Rectangles are in the screenshot's pixels from the
// top-left: {left, top, right, bottom}.

async function inPage(browser, pngs, body, arg) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(
      async ({ images, source, arg }) => {
        const decoded = [];
        for (const b64 of images) {
          const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
          const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
          const g = canvas.getContext('2d');
          g.drawImage(bitmap, 0, 0);
          decoded.push({ width: bitmap.width, height: bitmap.height, data: g.getImageData(0, 0, bitmap.width, bitmap.height).data });
        }
        // eslint-disable-next-line no-new-func
        return new Function('images', 'arg', source)(decoded, arg);
      },
      { images: pngs.map((p) => p.toString('base64')), source: body, arg },
    );
  } finally {
    await page.close();
  }
}

// The share of each rectangle's pixels that are black (every channel under 16); a rectangle of no pixels is 0.
export function blackShares(browser, png, rects) {
  return inPage(browser, [png], `
    const [image] = images;
    return arg.map((r) => {
      const left = Math.max(0, Math.round(r.left)), right = Math.min(image.width, Math.round(r.right));
      const top = Math.max(0, Math.round(r.top)), bottom = Math.min(image.height, Math.round(r.bottom));
      let black = 0, all = 0;
      for (let y = top; y < bottom; y++) {
        for (let x = left; x < right; x++) {
          const i = (y * image.width + x) * 4;
          all++;
          if (image.data[i] < 16 && image.data[i + 1] < 16 && image.data[i + 2] < 16) black++;
        }
      }
      return all ? black / all : 0;
    });`, rects);
}

// Where `after` differs from `before` inside `within` (a channel's mean difference over 40): the bounding box of
// the changed pixels (null when none), their count, and how many of them lie inside `expected`.
export function changes(browser, before, after, within, expected) {
  return inPage(browser, [before, after], `
    const [a, b] = images;
    const { within, expected } = arg;
    let count = 0, inside = 0, box = null;
    for (let y = Math.max(0, Math.round(within.top)); y < Math.min(a.height, Math.round(within.bottom)); y++) {
      for (let x = Math.max(0, Math.round(within.left)); x < Math.min(a.width, Math.round(within.right)); x++) {
        const i = (y * a.width + x) * 4;
        const d = (Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) +
                   Math.abs(a.data[i + 2] - b.data[i + 2])) / 3;
        if (d <= 40) continue;
        count++;
        if (x >= expected.left && x < expected.right && y >= expected.top && y < expected.bottom) inside++;
        if (!box) box = { left: x, top: y, right: x + 1, bottom: y + 1 };
        box.left = Math.min(box.left, x); box.right = Math.max(box.right, x + 1);
        box.top = Math.min(box.top, y); box.bottom = Math.max(box.bottom, y + 1);
      }
    }
    return { count, inside, box };`, { within, expected });
}

// How closely the screenshot shows `picture` (a PNG with alpha) drawn into `rect`: the mean difference (of 255)
// between the screenshot and the picture over the picture's opaque pixels. Small when the picture is there.
export function pictureDifference(browser, shot, picture, rect) {
  return inPage(browser, [shot, picture], `
    const [s, p] = images;
    const w = Math.round(arg.right - arg.left), h = Math.round(arg.bottom - arg.top);
    const canvas = new OffscreenCanvas(w, h);
    const g = canvas.getContext('2d');
    const source = new OffscreenCanvas(p.width, p.height);
    source.getContext('2d').putImageData(new ImageData(p.data, p.width, p.height), 0, 0);
    g.imageSmoothingQuality = 'high';
    g.drawImage(source, 0, 0, w, h);
    const q = g.getImageData(0, 0, w, h).data;
    let sum = 0, n = 0;
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4;
        if (q[i + 3] < 240) continue;
        const sx = Math.round(arg.left) + x, sy = Math.round(arg.top) + y;
        if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) continue;
        const j = (sy * s.width + sx) * 4;
        sum += (Math.abs(q[i] - s.data[j]) + Math.abs(q[i + 1] - s.data[j + 1]) + Math.abs(q[i + 2] - s.data[j + 2])) / 3;
        n++;
      }
    }
    return n ? sum / n : 255;`, rect);
}
