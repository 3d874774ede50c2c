// Where the game should show things on a screen of any shape, worked out from the scene files rather than read
// from the game, so that the browser's positions are checked against the layout's rules and not only against
// the desktop build (which would share a fault of the engine's):
//
//   - the world: the main camera (at the origin, orthographic size 540) shows the 1920 x 1080 design frame in
//     a centred 16:9 viewport, with bars on the other sides;
//   - a canvas with a 1920 x 1080 reference resolution scales by height on screens wider than 16:9 and by
//     width otherwise, and lays its children out from the screen's centre.
//
// Positions are the game screen's pixels (origin bottom-left, y up), as the trace's screen event sizes it.
//
//   const layout = new SceneLayout(scenesDir);
//   const at = layout.ui({width: 1920, height: 4155}, 'MainMenuScene', 'MenuCanvas/BtnStart');
import fs from 'node:fs';
import path from 'node:path';

const kDesign = { width: 1920, height: 1080 };

// The 16:9 viewport of `screen`: {x, y, w, h}, from the bottom-left.
export function viewport(screen) {
  const wide = screen.width / screen.height > kDesign.width / kDesign.height;
  const w = wide ? (screen.height * kDesign.width) / kDesign.height : screen.width;
  const h = wide ? screen.height : (screen.width * kDesign.height) / kDesign.width;
  return { x: (screen.width - w) / 2, y: (screen.height - h) / 2, w, h };
}

// A point of the 1920 x 1080 design frame (pixels from the bottom-left), as the camera's viewport shows it.
export function design(screen, x, y) {
  const v = viewport(screen);
  return { x: v.x + (x * v.w) / kDesign.width, y: v.y + (y * v.h) / kDesign.height };
}

// A world position (units of the design frame's pixels, origin at its centre) through the main camera.
export function world(screen, x, y) {
  return design(screen, kDesign.width / 2 + x, kDesign.height / 2 + y);
}

// Canvas units from the screen's centre, scaled as the canvases of the scenes scale.
export function canvasScale(screen) {
  return screen.width / screen.height > kDesign.width / kDesign.height
    ? screen.height / kDesign.height
    : screen.width / kDesign.width;
}
export function canvas(screen, x, y) {
  const s = canvasScale(screen);
  return { x: screen.width / 2 + x * s, y: screen.height / 2 + y * s };
}

export class SceneLayout {
  constructor(scenesDir) {
    this.dir = scenesDir;
    this.scenes = new Map();
  }

  objects(scene) {
    if (!this.scenes.has(scene)) {
      const file = path.join(this.dir, `${scene}.json`);
      const data = JSON.parse(fs.readFileSync(file, 'utf8'));
      const objects = [...data.objects];
      // Included parts (the photo panel) lie beside the scene's own objects.
      for (const part of data.include ?? []) {
        const included = path.join(this.dir, `${part}.json`);
        if (fs.existsSync(included)) objects.push(...JSON.parse(fs.readFileSync(included, 'utf8')).objects);
      }
      this.scenes.set(scene, objects);
    }
    return this.scenes.get(scene);
  }

  // The authored position of the object at `objectPath` ("MainCanvas/PopupResult/ButtonCamera") relative to
  // its root, each position scaled by the scales of the objects above it.
  local(scene, objectPath) {
    const names = objectPath.split('/');
    let level = this.objects(scene);
    let x = 0;
    let y = 0;
    let scale = 1;
    for (const [i, name] of names.entries()) {
      const object = level.find((o) => o.name === name);
      if (!object) throw new Error(`${scene}: no object ${names.slice(0, i + 1).join('/')} in the scene file`);
      if (i > 0) {
        const p = object.position ?? [0, 0, 0];
        x += p[0] * scale;
        y += p[1] * scale;
      }
      scale *= typeof object.scale === 'number' ? object.scale : 1;
      level = object.children ?? [];
    }
    return { x, y };
  }

  // Where a control of a canvas (the path's first name) should be on `screen`.
  ui(screen, scene, objectPath) {
    const at = this.local(scene, objectPath);
    return canvas(screen, at.x, at.y);
  }

  // Where a world object (the path's first name is a root; its position counts too) should be on `screen`.
  world(screen, scene, objectPath) {
    const root = this.objects(scene).find((o) => o.name === objectPath.split('/')[0]);
    const at = this.local(scene, objectPath);
    const p = root?.position ?? [0, 0, 0];
    return world(screen, p[0] + at.x, p[1] + at.y);
  }
}
