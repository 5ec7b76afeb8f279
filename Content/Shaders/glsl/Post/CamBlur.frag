// Motion blur: each pixel's world point (from the depth along the view's corner rays) is
// projected with last frame's view-projection; the frame is sampled along the difference.
uniform sampler2D ColorMapSampler;
uniform sampler2D DepthMapSampler;
uniform mat4 PrevViewProj;
uniform vec4 LineStarts0;
uniform vec4 LineStarts1;
uniform vec4 LineStarts2;
uniform vec4 LineStarts3;
uniform vec4 LineEnds0;
uniform vec4 LineEnds1;
uniform vec4 LineEnds2;
uniform vec4 LineEnds3;
varying vec2 uv0;

void main()
{
    // Corner rays: 0 upper left, 1 upper right, 2 lower left, 3 lower right.
    vec3 start = mix(mix(LineStarts2.xyz, LineStarts3.xyz, uv0.x), mix(LineStarts0.xyz, LineStarts1.xyz, uv0.x), uv0.y);
    vec3 end = mix(mix(LineEnds2.xyz, LineEnds3.xyz, uv0.x), mix(LineEnds0.xyz, LineEnds1.xyz, uv0.x), uv0.y);
    vec3 direction = normalize(end - start);
    vec3 world = start + direction * texture2D(DepthMapSampler, uv0).r;
    vec4 previous = PrevViewProj * vec4(world, 1.0);
    vec2 previousUv = previous.xy / max(previous.w, 0.0001) * 0.5 + 0.5;
    vec2 motion = clamp(uv0 - previousUv, vec2(-0.05), vec2(0.05));
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i)
        sum += texture2D(ColorMapSampler, uv0 - motion * (float(i) / 8.0));
    gl_FragColor = vec4(sum.rgb / 8.0, 1.0);
}
