// Parameters of each kind with initial values, semantics and annotations.
bool bFlag = true;
int iCount = -3;
half hHalf = 0.5;
float fValue : SCALE < string UIName = "Value"; float UIMin = -1; float UIMax = 1.5; > = 1.25;
int2 iPair = {4, 5};
float3 vDirection : DIRECTION = float3(0, -1, 0);
float2x3 mSmall = {1, 2, 3, 4, 5, 6};
row_major float3x2 mRows = {1, 2, 3, 4, 5, 6};
float4 aColors[2] = {1, 0, 0, 1, 0, 1, 0, 1};
struct Material { float4 diffuse; float power; };
Material material = {{0.5, 0.5, 0.5, 1}, 8};
string sName = "glossy";
texture2D tBase < string ResourceName = "base.png"; int Levels = 3; >;
textureCUBE tSky;
shared float fShared = 2;
static float fHidden = 4;  // the shader's own: not a parameter
VertexShader vsVariable = compile vs_2_0 VS();

float4 VS(float4 p : POSITION) : POSITION { return p * fValue; }

technique Annotated < string Purpose = "tests"; int Passes = 1; > {
  pass First < float Weight = 0.25; > { VertexShader = (vsVariable); }
}
technique Second { pass { VertexShader = compile vs_2_0 VS(); } pass Other { } }
