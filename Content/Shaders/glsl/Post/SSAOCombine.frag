// The frame darkened by the blurred occlusion towards the level's shadow colour.
// ExtraData1: the shadow colour.
uniform sampler2D ColorMapSampler;  // the blurred occlusion
uniform sampler2D ScreenMapSampler; // the frame
uniform vec4 ExtraData1;
varying vec2 uv0;

void main()
{
    vec3 frame = texture2D(ScreenMapSampler, uv0).rgb;
    float ao = texture2D(ColorMapSampler, uv0).r;
    gl_FragColor = vec4(frame * mix(ExtraData1.rgb, vec3(1.0), ao), 1.0);
}
