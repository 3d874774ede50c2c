// Comparing what the page did with what the desktop build did: frames (pictures) and traces (events).
//
//   const c = await compareFrames(browser, webPngBuffer, desktopPngBuffer);
//   if (!framePasses(c)) ...;                 // c.all / c.drawn: {meanDiff, badShare, blocks}
//   const d = firstDifference(webEvents, desktopEvents);   // null when equal event for event

// The two frames come from different rasterizers (the desktop's off-screen renderer, Chromium's WebGL through
// SwiftShader) and the desktop frame may be larger than the page (a scene that asks for 1920 pixels across is
// shown scaled down in the canvas), so edges and filtered pixels differ. Both are averaged over blocks of 6 x 6
// device pixels before comparing. A frame passes when, over the whole frame and over the part the desktop has
// drawn (its black bars left out), the mean difference of the blocks is under 10 (of 255, the mean of R, G and B)
// and under 5 % of the blocks differ by more than 48. A frame missing, black, shifted by a few pixels, of another
// scene or of the same scene seconds later fails.
export const kTolerance = { block: 6, meanLimit: 10, badDiff: 48, badShare: 0.05 };

// Decodes both PNGs in the browser (no image library needed here), fits the desktop frame into the page frame's
// size the way the page letterboxes the game's screen into its canvas, and measures the block differences.
export async function compareFrames(browser, webPng, desktopPng, tolerance = kTolerance) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(
      async ({ web, desk, block, badDiff }) => {
        const load = async (b64) => createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
        const a = await load(web);
        const b = await load(desk);
        const w = a.width;
        const h = a.height;
        const pixels = (image) => {
          const canvas = new OffscreenCanvas(w, h);
          const g = canvas.getContext('2d');
          g.imageSmoothingEnabled = true;
          g.imageSmoothingQuality = 'high';
          const s = Math.min(w / image.width, h / image.height);
          const dw = image.width * s;
          const dh = image.height * s;
          g.fillStyle = '#000';
          g.fillRect(0, 0, w, h);
          g.drawImage(image, (w - dw) / 2, (h - dh) / 2, dw, dh);
          return g.getImageData(0, 0, w, h).data;
        };
        const pa = pixels(a);
        const pb = pixels(b);
        // Per group: the sum of block differences, the blocks over badDiff, the blocks.
        const stats = { all: [0, 0, 0], drawn: [0, 0, 0] };
        const n = block * block * 3;
        for (let by = 0; by + block <= h; by += block) {
          for (let bx = 0; bx + block <= w; bx += block) {
            const sa = [0, 0, 0];
            const sb = [0, 0, 0];
            for (let y = by; y < by + block; y++) {
              for (let x = bx; x < bx + block; x++) {
                const i = (y * w + x) * 4;
                for (let k = 0; k < 3; k++) {
                  sa[k] += pa[i + k];
                  sb[k] += pb[i + k];
                }
              }
            }
            let diff = 0;
            for (let k = 0; k < 3; k++) diff += Math.abs(sa[k] - sb[k]) / n;
            const drawn = (sb[0] + sb[1] + sb[2]) / n > 8;
            for (const group of drawn ? ['all', 'drawn'] : ['all']) {
              stats[group][0] += diff;
              stats[group][1] += diff > badDiff ? 1 : 0;
              stats[group][2] += 1;
            }
          }
        }
        const summary = ([sum, bad, blocks]) => ({
          meanDiff: sum / Math.max(1, blocks),
          badShare: bad / Math.max(1, blocks),
          blocks,
        });
        return {
          webSize: [a.width, a.height],
          desktopSize: [b.width, b.height],
          all: summary(stats.all),
          drawn: summary(stats.drawn),
        };
      },
      { web: webPng.toString('base64'), desk: desktopPng.toString('base64'), block: tolerance.block,
        badDiff: tolerance.badDiff },
    );
  } finally {
    await page.close();
  }
}

export function framePasses(c, tolerance = kTolerance) {
  return ['all', 'drawn'].every(
    (g) => c[g].blocks > 0 && c[g].meanDiff < tolerance.meanLimit && c[g].badShare < tolerance.badShare,
  );
}

// An event without its frame: what must be equal between the page and the desktop.
export function eventKey(e) {
  const { frame, ...rest } = e;
  return JSON.stringify(rest);
}

// The first place where the two traces differ (frames aside), or null when they are equal event for event.
export function firstDifference(web, desk) {
  const n = Math.max(web.length, desk.length);
  for (let i = 0; i < n; i++) {
    if (!web[i] || !desk[i] || eventKey(web[i]) !== eventKey(desk[i])) {
      return { index: i, web: web[i] ?? null, desk: desk[i] ?? null };
    }
  }
  return null;
}
