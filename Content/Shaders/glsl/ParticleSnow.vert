// Snow: flakes drift slowly down through the height band, swaying sideways, each a small
// quad facing the viewer; the weather amount decides how many grid points carry one.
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
    float drop = mod(mTime * (1.5 + phase) + phase * height, height);
    float sway = mTime * (0.6 + phase * 0.5) + phase * 6.2831853;
    vec3 centre = vec3(cell.x + (hash(key + vec2(17.0, 31.0)) - 0.5) * 1.5 + sin(sway) * 0.8, mBand.x - drop,
                       cell.y + (hash(key + vec2(59.0, 7.0)) - 0.5) * 1.5 + cos(sway * 0.7) * 0.8);
    vec2 corner = cornerOffset() * keep * (0.18 + phase * 0.12);
    vec3 position = centre + mViewRight * corner.x + mViewUp * corner.y;
    float bandFade = smoothstep(0.0, 4.0, drop) * smoothstep(0.0, 4.0, height - drop);
    finish(position, bandFade, centre);
}
