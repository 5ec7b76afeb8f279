// Rain: every grid point of the area may carry one streak (the weather amount decides how
// many). Streaks fall through the height band and start again at its top; they stand upright
// and turn about the vertical towards the viewer.
uniform mat4 mWorldViewProj;
uniform mat4 mWeatherViewProj;
uniform vec3 mCamPos;
uniform vec3 mViewRight;
uniform vec3 mViewUp;
uniform vec3 mAreaOrigin;
uniform float mAreaSize;
uniform vec2 mBand; // top, bottom
uniform float mAmount;
uniform float mTime; // seconds the weather has lasted
varying vec2 uv0;
varying float fade;
varying vec4 weatherPos;

// A value in [0, 1) that belongs to a world position, so a point keeps its look while the
// grid origin moves in whole steps under it.
float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

// The corner's offset across the quad: mirrored in x so that the grid's index order faces
// the viewer with the engine's clockwise front faces.
vec2 cornerOffset()
{
    return vec2(0.5 - gl_MultiTexCoord0.x, 0.5 - gl_MultiTexCoord0.y);
}

float distanceFade(vec3 centre)
{
    float d = length(centre.xz - mCamPos.xz);
    return smoothstep(0.5, 2.0, d) * (1.0 - smoothstep(mAreaSize * 0.6, mAreaSize, d));
}

void finish(vec3 position, float bandFade, vec3 centre)
{
    uv0 = gl_MultiTexCoord0.xy;
    fade = bandFade * distanceFade(centre);
    weatherPos = mWeatherViewProj * vec4(position, 1.0);
    gl_Position = mWorldViewProj * vec4(position, 1.0);
}

void main()
{
    vec2 cell = mAreaOrigin.xz + gl_Vertex.xy * mAreaSize;
    vec2 key = floor(cell * 8.0 + 0.5);
    float phase = hash(key);
    float keep = step(hash(key + vec2(3.0, 101.0)), mAmount * 2.0);
    float height = max(mBand.x - mBand.y, 1.0);
    float drop = mod(mTime * (24.0 + phase * 8.0) + phase * height, height);
    vec3 centre = vec3(cell.x + (hash(key + vec2(17.0, 31.0)) - 0.5) * 1.5, mBand.x - drop,
                       cell.y + (hash(key + vec2(59.0, 7.0)) - 0.5) * 1.5);
    vec3 toEye = mCamPos - centre;
    vec3 side = vec3(-toEye.z, 0.0, toEye.x);
    side = dot(side, side) > 1e-6 ? normalize(side) : mViewRight;
    vec2 corner = cornerOffset() * keep;
    vec3 position = centre + side * corner.x * 0.08 + vec3(0.0, corner.y * 1.4, 0.0);
    float bandFade = smoothstep(0.0, 4.0, drop) * smoothstep(0.0, 4.0, height - drop);
    finish(position, bandFade, centre);
}
